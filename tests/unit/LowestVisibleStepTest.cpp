#include <gtest/gtest.h>

#include <limits>

#include "browser/FontSizeManager.h"
#include "browser/LowestVisibleStep.h"

namespace quorvilander {
namespace {

struct StepCase {
    const char* what;
    double textPixels;
    double percentPerStep;
    int lowest;
};

TEST(LowestVisibleStep, KeepsOnlyTheHighestStepDrawnAtTheFloor)
{
    const double phone = FontSizeManager::phoneOffset;
    const double tablet = FontSizeManager::tabletOffset;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StepCase cases[] = {
        // 11 px on a phone: -4 draws 8.8 -> 9, -3 draws 9.35.
        {"phone 11 px", 11, phone, -4},
        // 12 px: -5 draws exactly 9.0, the floor itself; -6 would draw it too.
        {"phone 12 px, a step lands on the floor", 12, phone, -5},
        {"tablet 11 px", 11, tablet, -3},
        {"tablet 12 px", 12, tablet, -4},
        // 16 px reaches only 9.6 at -8: every step differs.
        {"phone 16 px", 16, phone, -8},
        // 16 px on a tablet: -7 and -6 draw 7.6 and 8.8 px (floored), -5 draws 10.
        {"tablet 16 px", 16, tablet, -6},
        // Text at the floor: every smaller step draws it; the normal size stays offered.
        {"text at the floor", 9, phone, 0},
        {"a fraction above the floor", 9.2, phone, -1},
        // Text set below the floor is not floored and shrinks freely.
        {"text below the floor", 8, phone, -8},
        {"no size known", 0, phone, -8},
        {"not a number", nan, phone, -8},
        {"negative", -12, phone, -8},
    };
    for (const StepCase& entry : cases)
        EXPECT_EQ(lowestVisibleStep(entry.textPixels, entry.percentPerStep, -8), entry.lowest) << entry.what;
}

TEST(LowestVisibleStep, FollowsTheFloorAndTheRangeItIsGiven)
{
    EXPECT_EQ(lowestVisibleStep(11, 5, -8, 6), -8) << "a lower floor flattens nothing here";
    EXPECT_EQ(lowestVisibleStep(11, 5, -3), -3) << "never below the slider's own end";
    EXPECT_EQ(lowestVisibleStep(11, 0, -8), -8) << "steps of no size";
}

}  // namespace
}  // namespace quorvilander
