/*
 * Tests the transition options and the math behind them: the record's defaults and constructors,
 * the order and hashing of the Direction and Curve enums, the easing curves against the CSS cubic
 * Bézier control points, and where each direction places the layers. curveProgress maps a time
 * fraction to eased progress, and transitionFrame maps progress to layer positions, so each is
 * checked on its own. PrintTo gives readable case names in failure output.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

#include "ui/TransitionOptions.h"

namespace quorvilander {
namespace {

using Direction = TransitionOptions::Direction;
using Curve = TransitionOptions::Curve;

TEST(TransitionOptionsRecord, DefaultsAreAPushFromTheRightOverAFifthOfASecond)
{
    const TransitionOptions defaults;
    EXPECT_DOUBLE_EQ(defaults.duration, 0.2);
    EXPECT_EQ(defaults.direction, Direction::toRight);
    EXPECT_EQ(defaults.style, Curve::linear);
    EXPECT_FALSE(defaults.background.has_value());

    // The two-argument form keeps the default 0.2 s duration and leaves the background unset.
    const TransitionOptions short_(Direction::fade, Curve::easeInOut);
    EXPECT_DOUBLE_EQ(short_.duration, 0.2);
    EXPECT_EQ(short_.direction, Direction::fade);
    EXPECT_EQ(short_.style, Curve::easeInOut);
    EXPECT_FALSE(short_.background.has_value());

    const TransitionOptions full(0.5, Direction::toBottom, Curve::easeOut, TransitionSolidColor{{1, 0, 0, 1}});
    EXPECT_DOUBLE_EQ(full.duration, 0.5);
    ASSERT_TRUE(full.background.has_value());
    EXPECT_EQ(std::get<TransitionSolidColor>(*full.background).color, (RgbaColor{1, 0, 0, 1}));
}

TEST(TransitionOptionsRecord, EnumerationsKeepTheirOrderAndHash)
{
    EXPECT_LT(Direction::fade, Direction::toTop);
    EXPECT_LT(Direction::toLeft, Direction::toRight);
    EXPECT_LT(Curve::linear, Curve::easeIn);
    EXPECT_LT(Curve::easeOut, Curve::easeInOut);
    // fade is given twice, so five entries show that the enum hashes with std::hash and each
    // direction stays distinct.
    std::unordered_set<Direction> directions{Direction::fade, Direction::toTop, Direction::toBottom,
                                             Direction::toLeft, Direction::toRight, Direction::fade};
    EXPECT_EQ(directions.size(), 5u);
}

struct CurveCase {
    Curve curve;
    std::array<double, 4> points;
    double atHalf;  // the curve's value at half the duration
};

// Makes GoogleTest print the curve's number instead of raw bytes when a case fails.
void PrintTo(const CurveCase& c, std::ostream* out)
{
    *out << "curve " << static_cast<int>(c.curve);
}

class StandardCurves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(StandardCurves, MatchTheStandardCubicBezierCurves)
{
    const auto& [curve, points, atHalf] = GetParam();
    EXPECT_EQ(controlPoints(curve), points);
    EXPECT_DOUBLE_EQ(curveProgress(curve, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(curveProgress(curve, 1.0), 1.0);
    // The tolerance covers values rounded to four places, such as 0.3154 for ease-in.
    EXPECT_NEAR(curveProgress(curve, 0.5), atHalf, 1e-3);
    // Outside the duration the curve holds its ends.
    EXPECT_DOUBLE_EQ(curveProgress(curve, -0.5), 0.0);
    EXPECT_DOUBLE_EQ(curveProgress(curve, 1.5), 1.0);
    // Walks 100 equal steps and requires the output never to fall, with 1e-12 allowed for
    // rounding.
    double previous = 0.0;
    for (int step = 1; step <= 100; ++step) {
        const double value = curveProgress(curve, step / 100.0);
        EXPECT_GE(value, previous - 1e-12) << "at " << step << "%";
        previous = value;
    }
}

// Values at t = 0.5 of the CSS timing functions linear, ease-in, ease-out and ease-in-out.
INSTANTIATE_TEST_SUITE_P(Curves, StandardCurves,
                         ::testing::Values(CurveCase{Curve::linear, {0.0, 0.0, 1.0, 1.0}, 0.5},
                                           CurveCase{Curve::easeIn, {0.42, 0.0, 1.0, 1.0}, 0.3154},
                                           CurveCase{Curve::easeOut, {0.0, 0.0, 0.58, 1.0}, 0.6846},
                                           CurveCase{Curve::easeInOut, {0.42, 0.0, 0.58, 1.0}, 0.5}));

TEST(TransitionCurves, EaseInOutIsSymmetric)
{
    // The control points (0.42, 0) and (0.58, 1) mirror each other about (0.5, 0.5), so f(t) + f(1
    // − t) = 1.
    for (double t : {0.1, 0.25, 0.4})
        EXPECT_NEAR(curveProgress(Curve::easeInOut, t) + curveProgress(Curve::easeInOut, 1 - t), 1.0, 1e-9);
}

struct FrameCase {
    Direction direction;
    TransitionFrame atStart;
    TransitionFrame halfway;
};

void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << "direction " << static_cast<int>(c.direction);
}

class TransitionFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(TransitionFrames, MoveTheNewRootInFromTheNamedSideAndEndInPlace)
{
    const auto& [direction, atStart, halfway] = GetParam();
    EXPECT_EQ(transitionFrame(direction, 0.0), atStart);
    // Halfway here is progress 0.5, not time, so no curve bends it: each layer has covered exactly
    // half its path.
    EXPECT_EQ(transitionFrame(direction, 0.5), halfway);
    const TransitionFrame end = transitionFrame(direction, 1.0);
    EXPECT_EQ(end.incoming, (TransitionFrame::Layer{0, 0, 1}));
    EXPECT_EQ(transitionFrame(direction, 2.0), end) << "progress past the end is clamped";
}

using Layer = TransitionFrame::Layer;
// For toRight the incoming layer starts at x = 1 and the outgoing one at 0. Halfway they are at
// 0.5 and −0.5, so both have moved by the same half unit. For fade only the third value changes,
// from 0 to 0.5 incoming and from 1 to 0.5 outgoing.
INSTANTIATE_TEST_SUITE_P(
    Directions, TransitionFrames,
    ::testing::Values(
        FrameCase{Direction::fade, {{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0.5}, {0, 0, 0.5}}},
        FrameCase{Direction::toRight, {{1, 0, 1}, {0, 0, 1}}, {{0.5, 0, 1}, {-0.5, 0, 1}}},
        FrameCase{Direction::toLeft, {{-1, 0, 1}, {0, 0, 1}}, {{-0.5, 0, 1}, {0.5, 0, 1}}},
        FrameCase{Direction::toTop, {{0, -1, 1}, {0, 0, 1}}, {{0, -0.5, 1}, {0, 0.5, 1}}},
        FrameCase{Direction::toBottom, {{0, 1, 1}, {0, 0, 1}}, {{0, 0.5, 1}, {0, -0.5, 1}}}));

}  // namespace
}  // namespace quorvilander
