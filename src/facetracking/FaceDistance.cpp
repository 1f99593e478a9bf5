/*
 * Turns a detected face rectangle into an integer area, then maps that area to a text-size offset
 * from the band table.
 */
#include "facetracking/FaceDistance.h"

#include <cmath>

namespace quorvilander {

int valueForArea(std::int64_t area, bool bigFontNear)
{
    // Bands are scanned in ascending order and the first bound above the area wins. An area of
    // 300000 passes 250001 and stops at 400001, giving 12 for far or -5 for near.
    for (const FaceAreaBand& band : faceAreaBands) {
        if (area < band.areaBelow)
            return bigFontNear ? band.bigFontNearValue : band.bigFontFarValue;
    }
    // Reached only when the area equals the largest int64, which is not below the top band's
    // bound.
    const FaceAreaBand& top = faceAreaBands.back();
    return bigFontNear ? top.bigFontNearValue : top.bigFontFarValue;
}

std::int64_t faceArea(const FaceRect& face)
{
    const double area = face.height * face.width;
    // Zero, negative and NaN products all land here, since NaN compares false.
    if (!(area > 0))
        return 0;
    // 2^63 is the first double beyond the range; anything at or above it saturates.
    constexpr double beyondRange = 9223372036854775808.0;
    if (area >= beyondRange)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(area);
}

}  // namespace quorvilander
