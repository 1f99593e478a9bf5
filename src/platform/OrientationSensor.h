#pragma once

#include "platform/DeviceOrientation.h"

namespace quorvilander {

// Tells how the device is held, relative to its natural orientation. The sensor is only read while
// started, so that it costs nothing the rest of the time.
class OrientationSensor {
public:
    virtual ~OrientationSensor() = default;

    // Starts and stops following the device; main thread. Starting twice or stopping when not
    // started does nothing.
    virtual void start() = 0;
    virtual void stop() = 0;

    // The latest known orientation, `unknown` when stopped or when the device cannot tell. Safe to
    // call from any thread.
    virtual DeviceOrientation orientation() const = 0;
};

}  // namespace quorvilander
