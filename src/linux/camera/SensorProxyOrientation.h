#pragma once

#include <gio/gio.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/OrientationSensor.h"

namespace quorvilander::linux_host {

// How the device is held, from iio-sensor-proxy's accelerometer on the system bus. While started it
// claims the accelerometer (so the service reads it) and follows the "AccelerometerOrientation"
// property; stopping releases the claim. Without the service, a bus or an accelerometer the
// orientation stays unknown. Main thread, except `orientation`.
class SensorProxyOrientation final : public OrientationSensor {
public:
    static constexpr const char* serviceName = "net.hadess.SensorProxy";
    static constexpr const char* objectPath = "/net/hadess/SensorProxy";
    static constexpr const char* interfaceName = "net.hadess.SensorProxy";

    // `busAddress`: where the service is; empty means the system bus.
    explicit SensorProxyOrientation(std::string busAddress = {});
    ~SensorProxyOrientation() override;
    SensorProxyOrientation(const SensorProxyOrientation&) = delete;
    SensorProxyOrientation& operator=(const SensorProxyOrientation&) = delete;

    void start() override;
    void stop() override;
    DeviceOrientation orientation() const override;

    // The service's names for the ways the display can stand: "normal", "bottom-up", "left-up"
    // (turned a quarter clockwise) and "right-up"; anything else ("undefined") is unknown.
    static DeviceOrientation fromServiceName(std::string_view name);

private:
    struct Link;
    std::shared_ptr<Link> link_;
};

}  // namespace quorvilander::linux_host
