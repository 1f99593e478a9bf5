#pragma once

namespace quorvilander {

enum class DeviceIdiom { phone, tablet };

// The kind of device the app runs on: a tablet when the monitor's shorter logical side is 600 px
// or more.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    virtual DeviceIdiom idiom() const = 0;
};

// The process's device. The host sets it at start-up, before the first screen or the text size is
// used; until then (and after setDeviceInfo(nullptr)) every device counts as a phone. The caller
// keeps ownership and must keep the object alive until it is replaced again.
const DeviceInfo& deviceInfo();
void setDeviceInfo(const DeviceInfo* info);

}  // namespace quorvilander
