/*
 * Maps the logical geometry of the first monitor to phone or tablet, asking GDK on each call.
 */
#include "linux/services/MonitorDeviceInfo.h"

#include <gdk/gdk.h>

#include <algorithm>

namespace quorvilander::linux_host {

DeviceIdiom deviceIdiomForMonitorSize(int width, int height)
{
    // Example: a 1280×800 monitor has a shorter side of 800 and is a tablet; 360×720 gives 360 and
    // a phone.
    return std::min(width, height) >= MonitorDeviceInfo::tabletShorterSide ? DeviceIdiom::tablet : DeviceIdiom::phone;
}

DeviceIdiom MonitorDeviceInfo::idiom() const
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return DeviceIdiom::phone;
    GListModel* monitors = gdk_display_get_monitors(display);
    if (g_list_model_get_n_items(monitors) == 0)
        return DeviceIdiom::phone;
    // g_list_model_get_item returns a new reference, dropped once the geometry is read.
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    g_object_unref(monitor);
    return deviceIdiomForMonitorSize(geometry.width, geometry.height);
}

}  // namespace quorvilander::linux_host
