/*
 * Keeps the process's DeviceInfo in an atomic pointer that starts at a built-in phone and falls
 * back to it on null, so deviceInfo() always has an object.
 */
#include "platform/DeviceIdiom.h"

#include <atomic>

namespace quorvilander {
namespace {

class PhoneDeviceInfo final : public DeviceInfo {
public:
    DeviceIdiom idiom() const override { return DeviceIdiom::phone; }
};

const PhoneDeviceInfo phone;
std::atomic<const DeviceInfo*> current{&phone};

}  // namespace

const DeviceInfo& deviceInfo()
{
    return *current.load();
}

void setDeviceInfo(const DeviceInfo* info)
{
    current.store(info ? info : &phone);
}

}  // namespace quorvilander
