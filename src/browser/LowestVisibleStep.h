#pragma once

namespace quorvilander {

// WebKit draws text that a zoom makes smaller no smaller than its minimum logical font size, 9 CSS
// px (WebKitGTK does not let an application change it). Text set below that size at 100 % is
// drawn as set and shrinks freely.
inline constexpr double engineMinimumZoomedTextSize = 9;

// The lowest text-size step worth offering on a page whose main text is `textPixels` CSS px at
// 100 %: the lowest step that draws that text at a different size from the step above it.
//
// Step s draws the text at max(textPixels * (100 + s * percentPerStep) / 100, floorPixels) when
// textPixels is at or above the floor, and unfloored below it. Steps below the first one whose
// size is above the floor all draw the floor; of them only the highest is kept (it still draws
// smaller than the step above it). The normal size (step 0) is always offered, and a size that is
// not a usable number (unknown, zero, NaN) leaves the whole range [minimumStep, ...] offered.
int lowestVisibleStep(double textPixels, double percentPerStep, int minimumStep,
                      double floorPixels = engineMinimumZoomedTextSize);

}  // namespace quorvilander
