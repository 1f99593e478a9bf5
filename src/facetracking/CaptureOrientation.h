#pragma once

#include "platform/DeviceOrientation.h"
#include "platform/FaceDetector.h"
#include "platform/FrameSource.h"

namespace quorvilander {

// The orientation a phone sensor's landscape frame is given to the detector for each way the device
// is held: landscape left 3, landscape right 1, upside down 8, anything else 6.
ImageOrientation imageOrientationForDeviceOrientation(DeviceOrientation orientation);

// What the detector is told about a frame. Only sensor-landscape frames are turned by the table
// above; an upright frame is used as it comes. (Turning an upright frame by a known device
// orientation needs an orientation sensor, which nothing reads yet.)
ImageOrientation detectorOrientation(FrameLayout layout, DeviceOrientation orientation);

}  // namespace quorvilander
