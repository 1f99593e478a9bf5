#pragma once

namespace quorvilander {

// Lets the browser page open the tab switcher and the settings: installs their makers (which make
// them from the storyboard) in the page's `PageScreens`. Call once the storyboard knows the
// screens. Main thread only.
void installPageScreenMakers();

}  // namespace quorvilander
