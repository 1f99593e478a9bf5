/*
 * Pure arithmetic over the face model's outputs. blazeFaceAnchors lays out the anchor centres in
 * output order, and decodeBlazeFace pairs each anchor by index with its score and regression row
 * to produce scored boxes. suppressOverlaps then merges the boxes that cover one face.
 */
#include "linux/camera/BlazeFaceDecoding.h"

#include <algorithm>
#include <cmath>

namespace quorvilander::linux_host {

std::vector<AnchorCentre> blazeFaceAnchors()
{
    std::vector<AnchorCentre> anchors;
    for (const AnchorGrid& grid : blazeFaceGrids) {
        // Stride 8 gives 16 cells per side and stride 16 gives 8, so there are 16*16*2 + 8*8*6 =
        // 512 + 384 = 896 anchors.
        const int cells = blazeFaceInputSide / grid.stride;
        for (int row = 0; row < cells; ++row)
            for (int column = 0; column < cells; ++column)
                for (int anchor = 0; anchor < grid.anchorsPerCell; ++anchor)
                    anchors.push_back({(column + 0.5f) * grid.stride, (row + 0.5f) * grid.stride});
    }
    return anchors;
}

std::vector<ScoredBox> decodeBlazeFace(std::span<const float> rawScores, std::span<const float> regressions,
                                       std::span<const AnchorCentre> anchors, float minimumScore)
{
    // Only anchors present in all three inputs are decoded. For example, a regressions span of 100
    // values limits the count to 6 whole rows.
    const std::size_t count =
        std::min({rawScores.size(), regressions.size() / blazeFaceValuesPerAnchor, anchors.size()});
    std::vector<ScoredBox> boxes;
    for (std::size_t index = 0; index < count; ++index) {
        // The raw score is clamped as the model's authors do, so that exp() never overflows.
        const float raw = std::clamp(rawScores[index], -100.0f, 100.0f);
        const float score = 1.0f / (1.0f + std::exp(-raw));
        // The test is written negated so that a NaN score, which compares false, is skipped too. A
        // raw score of 0 gives 0.5.
        if (!(score >= minimumScore))
            continue;
        const float* row = regressions.data() + index * blazeFaceValuesPerAnchor;
        const float width = row[2];
        const float height = row[3];
        if (!(width > 0) || !(height > 0) || !std::isfinite(row[0]) || !std::isfinite(row[1]))
            continue;
        const float centreX = anchors[index].x + row[0];
        const float centreY = anchors[index].y + row[1];
        // Example: anchor (4, 4), offset (1, -2) and size 10x8 give centre (5, 2), so the top-left
        // corner is (0, -2).
        boxes.push_back({centreX - width / 2, centreY - height / 2, width, height, score});
    }
    return boxes;
}

float overlap(const ScoredBox& a, const ScoredBox& b)
{
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    // Example: boxes (0,0,10,10) and (5,0,10,10) share 50, and their union is 100+100-50 = 150, so
    // the overlap is 1/3.
    const float shared = std::max(0.0f, right - left) * std::max(0.0f, bottom - top);
    const float either = a.width * a.height + b.width * b.height - shared;
    return either > 0 && shared > 0 ? shared / either : 0.0f;
}

std::vector<ScoredBox> suppressOverlaps(std::vector<ScoredBox> boxes, float maximumOverlap)
{
    // A stable sort keeps equal scores in decode order, so ties go to the lower anchor index.
    std::stable_sort(boxes.begin(), boxes.end(), [](const ScoredBox& a, const ScoredBox& b) { return a.score > b.score; });
    std::vector<ScoredBox> kept;
    std::vector<bool> absorbed(boxes.size(), false);
    for (std::size_t best = 0; best < boxes.size(); ++best) {
        if (absorbed[best])
            continue;
        double weight = 0, x = 0, y = 0, right = 0, bottom = 0;
        // The scan starts at best, which always joins its own group; every earlier box is already
        // absorbed.
        for (std::size_t other = best; other < boxes.size(); ++other) {
            // Overlap is measured against the group's best box, not against the merged box. A box
            // whose overlap exactly equals maximumOverlap stays out.
            if (absorbed[other] || (other != best && overlap(boxes[best], boxes[other]) <= maximumOverlap))
                continue;
            absorbed[other] = true;
            const ScoredBox& box = boxes[other];
            weight += box.score;
            x += box.score * box.x;
            y += box.score * box.y;
            right += box.score * (box.x + box.width);
            bottom += box.score * (box.y + box.height);
        }
        // Scores that underflowed to nothing give no weights: the best box stands alone.
        if (!(weight > 0)) {
            kept.push_back(boxes[best]);
            continue;
        }
        const float left = static_cast<float>(x / weight);
        const float top = static_cast<float>(y / weight);
        // Each edge is averaged on its own, and the merged box keeps the best box's score. For
        // example, (0,0,10,10) at 0.9 and (2,0,10,10) at 0.1 give left 0.2 and right 10.2, so the
        // width is 10.
        kept.push_back({left, top, static_cast<float>(right / weight) - left, static_cast<float>(bottom / weight) - top,
                        boxes[best].score});
    }
    return kept;
}

}  // namespace quorvilander::linux_host
