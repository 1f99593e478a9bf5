#pragma once

namespace quorvilander {

// How the device is held, numbered as phone platforms number it.
enum class DeviceOrientation : int {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 3,
    landscapeRight = 4,
    faceUp = 5,
    faceDown = 6,
};

}  // namespace quorvilander
