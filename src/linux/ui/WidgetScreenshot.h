#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "linux/services/GObjectPtr.h"

namespace quorvilander::linux_host {

// Renders the widget as it is drawn now, at its size in logical pixels times `scale`. Empty when
// the widget is not mapped or has no size. When a redraw is pending, the widget is drawn afresh.
GObjectPtr<GdkTexture> renderWidget(GtkWidget* widget, double scale = 1.0);

// A still image of the widget as it is drawn now, the size of the widget; empty when the widget is
// not mapped or has no size. When a redraw is pending, the widget is drawn afresh.
GObjectPtr<GdkPaintable> stillImageOf(GtkWidget* widget);

// Runs `atPaint` right after the widget's window has painted its next frame, then `later` from the
// main loop. Without a frame clock (not realized) only `later` runs, on the next turn of the loop.
void afterNextPaint(GtkWidget* widget, std::function<void()> atPaint, std::function<void()> later);

// Renders the widget right after its window's next frame is painted, when everything on screen has
// just been drawn, and hands the picture (empty if there is none) to `done` from the main loop.
void renderWidgetAfterNextPaint(GtkWidget* widget, std::function<void(GObjectPtr<GdkTexture>)> done);

// Writes a picture to a PNG file. False when there is no picture or the file cannot be written.
bool savePng(GdkTexture* texture, const std::string& path);

}  // namespace quorvilander::linux_host
