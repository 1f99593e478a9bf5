#include "browser/LowestVisibleStep.h"

#include <cmath>

namespace quorvilander {

int lowestVisibleStep(double textPixels, double percentPerStep, int minimumStep, double floorPixels)
{
    if (!std::isfinite(textPixels) || !(textPixels > 0) || !(percentPerStep > 0) || textPixels < floorPixels)
        return minimumStep;
    // A step is dropped while the step above it is still drawn at the floor (a hundredth of a pixel
    // is below anything the engine draws differently).
    const auto sizeAt = [&](int step) { return textPixels * (100 + step * percentPerStep) / 100; };
    int step = minimumStep;
    while (step < 0 && sizeAt(step + 1) <= floorPixels + 0.01)
        ++step;
    return step;
}

}  // namespace quorvilander
