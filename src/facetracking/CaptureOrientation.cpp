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
    default:
        return ImageOrientation::right;
    }
}

ImageOrientation detectorOrientation(FrameLayout layout, DeviceOrientation orientation)
{
    if (layout == FrameLayout::sensorLandscape)
        return imageOrientationForDeviceOrientation(orientation);
    return ImageOrientation::up;
}

}  // namespace quorvilander
