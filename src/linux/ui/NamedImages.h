#pragma once

#include <gtk/gtk.h>

#include <string>

namespace quorvilander::linux_host {

// The app's images (resources/images/NAME.svg), drawn in the text colour of the widget that
// shows them, like symbolic icons, so they follow the light and dark styles. A widget shows one
// through a style class made for each image.

bool namedImageExists(const std::string& name);
// A 16 x 16 widget showing the named image; nothing for an empty or unknown name.
GtkWidget* namedImageNew(const std::string& name);
void namedImageSet(GtkWidget* image, const std::string& name);
// The name of the image the widget shows, or the empty text.
std::string namedImageShown(GtkWidget* image);

}  // namespace quorvilander::linux_host
