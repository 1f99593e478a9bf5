#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "platform/FaceDetector.h"

namespace quorvilander {

// The face area, in square pixels on the 1080-line scale, mapped to a text-size offset. A larger
// area means a nearer face. Each band holds the areas below its bound and at or above the bound
// of the band before it. The near column is the far column in reverse order.
struct FaceAreaBand {
    std::int64_t areaBelow;
    // "BIG_FONT_NEAR_KEY" false: the text is largest when the face is far.
    int bigFontFarValue;
    // "BIG_FONT_NEAR_KEY" true: the text is largest when the face is near.
    int bigFontNearValue;
};

inline constexpr std::array<FaceAreaBand, 6> faceAreaBands{{
    {250001, 15, -8},
    {400001, 12, -5},
    {550001, 8, 0},
    {700001, 0, 8},
    {850001, -5, 12},
    {std::numeric_limits<std::int64_t>::max(), -8, 15},
}};

// A value is delivered only once the area has moved by at least this much since the last
// delivery; the threshold works on the raw area, not on the bands.
inline constexpr std::int64_t minimumAreaChange = 150001;

int valueForArea(std::int64_t area, bool bigFontNear);

// Height times width, truncated toward zero. A rectangle no detector can produce (negative, not a
// number, beyond the integer range) is clamped into range rather than left undefined.
std::int64_t faceArea(const FaceRect& face);

}  // namespace quorvilander
