#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "linux/camera/BlazeFaceDecoding.h"

namespace quorvilander::linux_host {
namespace {

using ::testing::FloatNear;

TEST(FaceModelAnchors, SitAtTheCellCentresOfBothGridsInOutputOrder)
{
    const std::vector<AnchorCentre> anchors = blazeFaceAnchors();
    ASSERT_EQ(anchors.size(), 896u);
    struct Expected {
        std::size_t index;
        float x;
        float y;
    };
    // The 8-pixel grid: two anchors per cell, cells row by row; then the 16-pixel grid, six per cell.
    const Expected expected[] = {{0, 4, 4},     {1, 4, 4},       {2, 12, 4},    {31, 124, 4},   {32, 4, 12},
                                 {511, 124, 124}, {512, 8, 8},   {517, 8, 8},   {518, 24, 8},   {560, 8, 24},
                                 {895, 120, 120}};
    for (const Expected& anchor : expected) {
        EXPECT_EQ(anchors[anchor.index].x, anchor.x) << anchor.index;
        EXPECT_EQ(anchors[anchor.index].y, anchor.y) << anchor.index;
    }
}

TEST(FaceModelDecoding, KeepsBoxesFromTheMinimumScoreOnPlacedAboutTheirAnchors)
{
    const AnchorCentre anchors[] = {{4, 4}, {12, 4}, {60, 36}, {100, 100}};
    // Logistic of 2 is 0.881, of 0 is 0.5, of -1 is 0.269.
    const float scores[] = {2.0f, -1.0f, 0.0f, 3.0f};
    std::vector<float> regressions(4 * blazeFaceValuesPerAnchor, 0.0f);
    auto box = [&](std::size_t anchor, float dx, float dy, float width, float height) {
        float* row = regressions.data() + anchor * blazeFaceValuesPerAnchor;
        row[0] = dx;
        row[1] = dy;
        row[2] = width;
        row[3] = height;
        // Key points follow; they must not move the box.
        row[4] = 99;
        row[5] = -99;
    };
    box(0, 1, -2, 10, 20);
    box(1, 0, 0, 8, 8);
    box(2, -4, 2, 24, 24);
    // A score above the threshold but no area: not a box.
    box(3, 0, 0, 0, 12);

    const auto boxes = decodeBlazeFace(scores, regressions, anchors, 0.5f);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[0].x, 4 + 1 - 5);
    EXPECT_FLOAT_EQ(boxes[0].y, 4 - 2 - 10);
    EXPECT_FLOAT_EQ(boxes[0].width, 10);
    EXPECT_FLOAT_EQ(boxes[0].height, 20);
    EXPECT_THAT(boxes[0].score, FloatNear(0.8808f, 1e-4f));
    EXPECT_FLOAT_EQ(boxes[1].x, 60 - 4 - 12);
    EXPECT_FLOAT_EQ(boxes[1].y, 36 + 2 - 12);
    EXPECT_FLOAT_EQ(boxes[1].score, 0.5f);

    // A higher threshold leaves the weaker box out.
    EXPECT_EQ(decodeBlazeFace(scores, regressions, anchors, 0.6f).size(), 1u);
}

TEST(FaceModelDecoding, ReadsOnlyAnchorsThatEverySpanHoldsAndSurvivesExtremeScores)
{
    const AnchorCentre anchors[] = {{4, 4}, {12, 4}, {20, 4}};
    const float scores[] = {1e30f, -1e30f, NAN};
    std::vector<float> regressions(3 * blazeFaceValuesPerAnchor, 6.0f);
    // Two rows of regressions only: the third anchor is not read.
    const auto boxes = decodeBlazeFace(scores, std::span(regressions).first(2 * blazeFaceValuesPerAnchor), anchors, 0.5f);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].score, 1.0f);
    EXPECT_TRUE(decodeBlazeFace({}, regressions, anchors, 0.5f).empty());
    EXPECT_TRUE(decodeBlazeFace(scores, {}, anchors, 0.5f).empty());
}

TEST(FaceModelOverlap, IsIntersectionOverUnion)
{
    const ScoredBox square{0, 0, 10, 10, 1};
    EXPECT_FLOAT_EQ(overlap(square, square), 1.0f);
    EXPECT_FLOAT_EQ(overlap(square, {5, 0, 10, 10, 1}), 50.0f / 150.0f);
    EXPECT_FLOAT_EQ(overlap(square, {10, 0, 10, 10, 1}), 0.0f);
    EXPECT_FLOAT_EQ(overlap(square, {2, 2, 0, 0, 1}), 0.0f);
}

TEST(FaceModelSuppression, MergesOverlappingBoxesIntoTheBestOnesPlaceAndKeepsSeparateFaces)
{
    const std::vector<ScoredBox> boxes = {
        {100, 100, 20, 20, 0.6f},  // A second face, apart from the first.
        {0, 0, 10, 10, 0.9f},      // The first face's best box...
        {2, 0, 10, 10, 0.3f},      // ...and a neighbour's, overlapping it by 0.67.
        {6, 0, 10, 10, 0.8f},      // Overlaps the best by 0.25 only: a face of its own.
    };
    const auto kept = suppressOverlaps(boxes, 0.3f);
    ASSERT_EQ(kept.size(), 3u);
    // Best first; the first face moved towards its weaker neighbour by the scores' weights.
    EXPECT_FLOAT_EQ(kept[0].score, 0.9f);
    EXPECT_FLOAT_EQ(kept[0].x, (0.9f * 0 + 0.3f * 2) / 1.2f);
    EXPECT_FLOAT_EQ(kept[0].width, 10);
    EXPECT_FLOAT_EQ(kept[1].score, 0.8f);
    EXPECT_FLOAT_EQ(kept[1].x, 6);
    EXPECT_FLOAT_EQ(kept[2].x, 100);
    EXPECT_TRUE(suppressOverlaps({}, 0.3f).empty());
}

}  // namespace
}  // namespace quorvilander::linux_host
