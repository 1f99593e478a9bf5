#pragma once

#include "platform/DeviceOrientation.h"
#include "platform/FaceDetector.h"
#include "platform/FrameSource.h"

namespace quorvilander {

// The orientation a phone sensor's landscape frame is given to the detector for each way the device
// is held: landscape left 3, landscape right 1, upside down 8, anything else 6.
ImageOrientation imageOrientationForDeviceOrientation(DeviceOrientation orientation);

// How a front camera's frame, upright for the device's natural orientation, must be turned to stand
// upright while the device is held another way: by the difference. The camera turns with the
// device and faces the user, so a device turned a quarter clockwise (as the user sees it) shows the
// user's face a quarter clockwise, to be turned back counter-clockwise. Flat, face down or unknown:
// as it comes.
ImageOrientation uprightFrameOrientation(DeviceOrientation orientation);

// What the detector is told about a frame: a sensor-landscape frame by the table above, an upright
// frame by the difference from the natural orientation.
ImageOrientation detectorOrientation(FrameLayout layout, DeviceOrientation orientation);

}  // namespace quorvilander
