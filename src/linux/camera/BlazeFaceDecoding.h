#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace quorvilander::linux_host {

// The arithmetic around the 128x128 front-camera face model: where its 896 anchors sit, how its
// raw outputs become boxes, and which overlapping boxes are kept. Plain numbers in, plain numbers
// out, in pixels of the model's square input.

// The model's input is this many pixels on each side.
inline constexpr int blazeFaceInputSide = 128;
// Each anchor's regression row: the box's centre offset and size, then six key points.
inline constexpr std::size_t blazeFaceValuesPerAnchor = 16;

// The centre of one anchor, in input pixels.
struct AnchorCentre {
    float x = 0;
    float y = 0;
};

// The model's two feature maps, in the order of its outputs: a 16x16 grid of cells 8 pixels wide
// with 2 anchors each (512), then an 8x8 grid of cells 16 pixels wide with 6 anchors each (384).
// Cells run row by row, the anchors of one cell side by side; every anchor sits at its cell's
// centre (the front model's anchors all have the same unit size, so only the centre matters).
struct AnchorGrid {
    int stride;
    int anchorsPerCell;
};
inline constexpr AnchorGrid blazeFaceGrids[] = {{8, 2}, {16, 6}};

// All 896 anchors of the front model, in output order.
std::vector<AnchorCentre> blazeFaceAnchors();

struct ScoredBox {
    // Top-left corner and size, in input pixels.
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    // 0 to 1.
    float score = 0;
};

// The boxes whose score (the logistic of the raw score) reaches `minimumScore`. `rawScores` holds
// one value per anchor and `regressions` `blazeFaceValuesPerAnchor` per anchor, both in anchor
// order; a regression row starts with the box centre's offset from its anchor and the box's width
// and height, in input pixels. Anchors beyond what both spans hold are ignored.
std::vector<ScoredBox> decodeBlazeFace(std::span<const float> rawScores, std::span<const float> regressions,
                                       std::span<const AnchorCentre> anchors, float minimumScore);

// Intersection over union of two boxes; 0 when either has no area.
float overlap(const ScoredBox& a, const ScoredBox& b);

// Greedy non-maximum suppression: best score first, each box dropping the lower-scored boxes that
// overlap it by more than `maximumOverlap`. The kept boxes come out best first. A face seen by
// several neighbouring anchors becomes one box, placed as the score-weighted mean of the boxes it
// absorbed (steadier from frame to frame than the single best one).
std::vector<ScoredBox> suppressOverlaps(std::vector<ScoredBox> boxes, float maximumOverlap);

}  // namespace quorvilander::linux_host
