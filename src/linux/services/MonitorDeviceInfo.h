#pragma once

#include "platform/DeviceIdiom.h"

namespace quorvilander::linux_host {

// A tablet when the shorter side of a monitor of that logical size is 600 px or more.
DeviceIdiom deviceIdiomForMonitorSize(int width, int height);

// The device as GDK sees it: the idiom of the default display's first monitor (the primary one,
// GTK 4 having no other notion of it), asked anew each time; a phone when there is no display
// or no monitor.
class MonitorDeviceInfo final : public DeviceInfo {
public:
    DeviceIdiom idiom() const override;

    static constexpr int tabletShorterSide = 600;
};

}  // namespace quorvilander::linux_host
