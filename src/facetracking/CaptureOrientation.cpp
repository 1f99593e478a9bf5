/*
 * Maps how the device is held to the orientation the face detector is told a camera frame has. One
 * of two tables is used, chosen by the frame's layout, and device orientations without a case of
 * their own fall to each table's default branch.
 */
#include "facetracking/CaptureOrientation.h"

namespace quorvilander {

ImageOrientation imageOrientationForDeviceOrientation(DeviceOrientation orientation)
{
    switch (orientation) {
    case DeviceOrientation::landscapeLeft:
        return ImageOrientation::down;
    case DeviceOrientation::landscapeRight:
        return ImageOrientation::up;
    case DeviceOrientation::portraitUpsideDown:
        return ImageOrientation::left;
    // Portrait, and any orientation not listed (flat, face down, unknown), takes this branch.
    default:
        return ImageOrientation::right;
    }
}

ImageOrientation uprightFrameOrientation(DeviceOrientation orientation)
{
    switch (orientation) {
    case DeviceOrientation::portraitUpsideDown:
        return ImageOrientation::down;
    case DeviceOrientation::landscapeRight:
        // Turned a quarter clockwise (the left edge up).
        return ImageOrientation::left;
    case DeviceOrientation::landscapeLeft:
        // Turned a quarter counter-clockwise (the right edge up).
        return ImageOrientation::right;
    default:
        return ImageOrientation::up;
    }
}

// Sensor-landscape frames use the sensor table; any other layout counts as already upright for the
// device's natural orientation.
ImageOrientation detectorOrientation(FrameLayout layout, DeviceOrientation orientation)
{
    if (layout == FrameLayout::sensorLandscape)
        return imageOrientationForDeviceOrientation(orientation);
    return uprightFrameOrientation(orientation);
}

}  // namespace quorvilander
