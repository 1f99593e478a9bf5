#pragma once

#include <gtk/gtk.h>

#include <string>

#include "linux/GObjectPtr.h"

namespace quorvilander::linux_host {

// Renders the widget as it is drawn now, at its size in logical pixels. Empty when the widget is
// not realized or has no size.
GObjectPtr<GdkTexture> renderWidget(GtkWidget* widget);

// Renders the widget as it is drawn now into a PNG file. False when the widget is not realized
// or the file cannot be written.
bool saveWidgetScreenshot(GtkWidget* widget, const std::string& path);

}  // namespace quorvilander::linux_host
