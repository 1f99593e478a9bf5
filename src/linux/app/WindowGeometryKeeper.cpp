#include "linux/app/WindowGeometryKeeper.h"

#include "ui/WindowGeometry.h"

namespace quorvilander::linux_host {
namespace {

// The screen the window opens on: before it is shown it has no monitor of its own, so the
// display's first one (where a window without a window manager's say opens).
GdkRectangle screenGeometry(GtkWindow* window)
{
    GdkRectangle geometry{};
    GListModel* monitors = gdk_display_get_monitors(gtk_widget_get_display(GTK_WIDGET(window)));
    if (g_list_model_get_n_items(monitors) == 0)
        return geometry;
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
    gdk_monitor_get_geometry(monitor, &geometry);
    g_object_unref(monitor);
    return geometry;
}

}  // namespace

void WindowGeometryKeeper::restore(GtkWindow* window)
{
    const GdkRectangle screen = screenGeometry(window);
    const WindowGeometry geometry = windowGeometryToOpen(keptWindowGeometry(store_), screen.width, screen.height);
    gtk_window_set_default_size(window, geometry.width, geometry.height);
    if (geometry.maximized)
        gtk_window_maximize(window);
}

void WindowGeometryKeeper::keep(GtkWindow* window)
{
    // GTK keeps the default size at the window's size as the user last set it, also while the
    // window is maximised, which is the size to come back to.
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(window, &width, &height);
    keepWindowGeometry(store_, WindowGeometry{width, height, static_cast<bool>(gtk_window_is_maximized(window))});
}

}  // namespace quorvilander::linux_host
