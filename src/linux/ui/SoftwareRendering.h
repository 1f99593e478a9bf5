#pragma once

namespace quorvilander::linux_host {

// Where OpenGL on the default display is drawn by the processor (Mesa's llvmpipe, softpipe or
// swrast: a machine or virtual machine without a graphics device), the window is drawn with
// GTK's processor renderer instead: on such a machine it draws the same window in a fraction of
// the time, leaving the cores to the web engine. Newer GTK makes this choice itself; 4.8 does not.
// A renderer chosen in the environment (GSK_RENDERER) stands. Call once, after GTK is
// initialised and before the first window is realised.
void chooseRendererForThisMachine();

}  // namespace quorvilander::linux_host
