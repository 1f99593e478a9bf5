#pragma once

#include <gtk/gtk.h>

#include <string>

namespace quorvilander::testing {

// Gives the window the keyboard focus of the X display (Xvfb has no window manager to do it).
// False when the display is not an X11 one or the window is not realized.
bool focusWindow(GtkWindow* window);

// Types a key combination in GTK's accelerator syntax ("<Control>t", "<Control><Shift>o", "Down",
// "Return", "Escape") on the X display as a keyboard would (XTest): the modifiers go down, the key
// is pressed and released, the modifiers come up. The focused window receives them through the
// whole of GTK's event handling. False when the display is not X11 or the keys have no key code.
bool typeKeys(GtkWidget* widget, const std::string& accelerator);

// Clicks the middle of the widget with the pointer of the X display (XTest): the pointer moves
// there, the first button goes down and up. Whatever is on top at that point gets the click, through
// the whole of GTK's event handling, as a user's click would. False when the display is not X11,
// the widget is not shown in a realized window or has no size.
bool clickWidget(GtkWidget* widget);

// Clicks the point (x, y) of the widget, in the widget's own coordinates, the same way.
bool clickWidgetAt(GtkWidget* widget, double x, double y);

// Moves the pointer over the middle of the widget and turns a mouse wheel there by `notches`
// (positive: down, as a wheel turned towards the user), on the X display (XTest). False when the
// display is not X11 or the widget is not on screen.
bool turnWheelOver(GtkWidget* widget, int notches);

}  // namespace quorvilander::testing
