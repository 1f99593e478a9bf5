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

}  // namespace quorvilander
