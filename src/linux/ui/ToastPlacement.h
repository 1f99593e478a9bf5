#pragma once

#include <gtk/gtk.h>

namespace quorvilander::linux_host {

// Toasts show at the bottom of the window. A screen with a bar along its bottom edge (a widget
// with the style class "bottom-bar", like the page's bar of buttons) would be covered by them, so
// the toasts of `overlay` are raised above the bar of the screen `topLayer` shows, if it has one.
// Called when a toast is shown; a toast already showing keeps its place.
void placeToastsAboveBottomBar(GtkWidget* overlay, GtkWidget* topLayer);

// How far above the overlay's bottom edge its toasts sit now, in logical pixels (0: libadwaita's
// own place).
int toastBottomInset(GtkWidget* overlay);

}  // namespace quorvilander::linux_host
