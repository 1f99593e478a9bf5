/*
 * Tests the font size slider panel. The panel snaps every slider value to a whole step, clamps it
 * to the page's lowest step, gives one haptic tick and one delegate report per new step, and
 * describes the step for a screen reader. The fixture builds a phone FontSizeManager over an
 * in-memory store, makes it the shared manager, and then opens the panel. A recording slider logs
 * every placement and can call back into the panel as a toolkit slider does.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/FontOptionsView.h"
#include "browser/FontSizeManager.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

// One placement the panel asked of the slider: the target value and whether it was animated.
struct SliderMove {
    double value;
    SliderAnimation animation;
    friend bool operator==(const SliderMove&, const SliderMove&) = default;
};

void PrintTo(const SliderMove& move, std::ostream* out)
{
    *out << move.value << (move.animation == SliderAnimation::animated ? " animated" : " at once");
}

// Records where it is told to go. Like a toolkit slider, it can report a changed value back to
// the panel from inside setValue.
class RecordingSlider final : public FontOptionsSlider {
public:
    void setValue(double value, SliderAnimation animation) override
    {
        // Every placement is recorded, even one to the current value.
        moves.push_back({value, animation});
        const bool changed = value != current;
        current = value;
        // Calls back only on a real change, so setting the same value again does not re-enter the
        // panel.
        if (changed && onChange)
            onChange(value);
    }
    void setLowerEnd(double value) override { lowerEnd = value; }
    std::vector<SliderMove> moves;
    double current = 0;
    double lowerEnd = 0;
    std::function<void(double)> onChange;
};

class RecordingDelegate final : public FontOptionsViewDelegate {
public:
    void fontOptionsValueChanged(double value) override { values.push_back(value); }
    std::vector<double> values;
};

class FontOptionsViewTest : public ::testing::Test {
protected:
    // Must come before openPanel, because the panel shows the stored offset when it opens.
    void givenStoredOffset(float offset) { store.setFloat(settings.lastFontOffsetKey, offset); }

    // The manager is made shared before the panel is built, so the panel reads it. Members are
    // destroyed in reverse order, so the panel goes first, then the scope, then the manager.
    FontOptionsView& openPanel()
    {
        manager = std::make_unique<FontSizeManager>(settings, DeviceIdiom::phone);
        scope = std::make_unique<FontSizeManager::ScopedShared>(*manager);
        panel = std::make_unique<FontOptionsView>(slider, haptics);
        panel->delegate = delegate;
        return *panel;
    }

    testing::RecordingConsole console;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    std::unique_ptr<FontSizeManager> manager;
    std::unique_ptr<FontSizeManager::ScopedShared> scope;
    RecordingSlider slider;
    testing::CountingHaptics haptics;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<FontOptionsView> panel;
};

TEST_F(FontOptionsViewTest, OpensAtTheStoredOffsetAndCountsItsFirstSettlingAsAChange)
{
    givenStoredOffset(3);
    FontOptionsView& view = openPanel();
    // Opening places the slider without animation, but lastValue stays 0.
    EXPECT_EQ(slider.moves, (std::vector<SliderMove>{{3, SliderAnimation::none}}));
    EXPECT_EQ(view.lastValue(), 0);

    // Because lastValue is still 0, the first report of 3 counts as a new step, with a tick and a
    // delegate call.
    view.sliderValueChanged(3);
    EXPECT_EQ(haptics.ticks, 1);
    EXPECT_EQ(delegate->values, std::vector<double>{3});
    EXPECT_EQ(view.lastValue(), 3);
}

TEST_F(FontOptionsViewTest, ShowsTheManagersCurrentOffsetWhenAskedAgain)
{
    FontOptionsView& view = openPanel();
    manager->setCurrentFontOffset(-4);
    view.showCurrentFontOffset(SliderAnimation::animated);
    EXPECT_EQ(slider.moves.back(), (SliderMove{-4, SliderAnimation::animated}));
    // Placing the slider never calls back, because this slider has no onChange set yet.
    EXPECT_EQ(haptics.ticks, 0) << "placing the slider is not a choice of the user";
}

// On a page whose lowest step is -4, the slider starts there, shows a lower chosen step as -4, and
// a move below -4 is taken as -4.
TEST_F(FontOptionsViewTest, OffersNoStepBelowThePagesLowest)
{
    givenStoredOffset(-7);
    FontOptionsView& view = openPanel();
    EXPECT_EQ(slider.lowerEnd, FontOptionsView::minimumValue);
    auto page = std::make_shared<testing::RecordingWebView>();
    manager->setWebView(page);
    // Once the page answers, the manager's lowest step becomes -4, and the next
    // showCurrentFontOffset moves the slider's lower end and shows the stored -7 as -4.
    ASSERT_TRUE(page->answer("11"));
    view.showCurrentFontOffset(SliderAnimation::none);
    EXPECT_EQ(slider.lowerEnd, -4);
    EXPECT_EQ(slider.moves.back(), (SliderMove{-4, SliderAnimation::none}));

    // -6 rounds to -6 and is clamped to -4. The thumb is moved back to -4 with animation, and -4
    // is reported as a new step.
    view.sliderValueChanged(-6);
    EXPECT_EQ(slider.moves.back(), (SliderMove{-4, SliderAnimation::animated}));
    EXPECT_EQ(delegate->values, std::vector<double>{-4});
    view.sliderValueChanged(-3);
    EXPECT_EQ(delegate->values, (std::vector<double>{-4, -3}));
}

TEST_F(FontOptionsViewTest, WithoutADelegateTheTickStillComes)
{
    FontOptionsView& view = openPanel();
    delegate.reset();
    view.sliderValueChanged(2);
    EXPECT_EQ(haptics.ticks, 1);
    EXPECT_EQ(view.lastValue(), 2);
}

TEST_F(FontOptionsViewTest, ASliderThatReportsItsSnapCountsOneChange)
{
    FontOptionsView& view = openPanel();
    slider.onChange = [&](double value) { view.sliderValueChanged(value); };
    // The slider's own value is set too, so the snap to 5 counts as a change.
    slider.current = 4.6;  // where the user's finger left the thumb
    // 4.6 rounds to 5, and setValue(5) makes the slider call back with 5. That equals lastValue by
    // then, so there is no second tick or report.
    view.sliderValueChanged(4.6);

    EXPECT_EQ(haptics.ticks, 1);
    EXPECT_EQ(delegate->values, std::vector<double>{5});
    EXPECT_EQ(slider.current, 5);
}

// The values fed in, the placement expected after each, and the new steps the delegate should
// receive; name labels the generated test.
struct SteppingCase {
    std::string name;
    std::vector<double> moves;
    std::vector<double> snapped;
    std::vector<double> reported;
};

void PrintTo(const SteppingCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.moves);
}

class SliderStepping : public FontOptionsViewTest, public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(SliderStepping, SnapsEveryMoveAndReportsOnlyNewSteps)
{
    FontOptionsView& view = openPanel();
    // Drops the opening placement, so only the moves' snaps are compared.
    slider.moves.clear();
    for (double value : GetParam().moves)
        view.sliderValueChanged(value);

    std::vector<SliderMove> expectedMoves;
    for (double value : GetParam().snapped)
        expectedMoves.push_back({value, SliderAnimation::animated});
    // Every move is snapped with animation, even when the step does not change.
    EXPECT_EQ(slider.moves, expectedMoves);
    EXPECT_EQ(delegate->values, GetParam().reported);
    EXPECT_EQ(haptics.ticks, static_cast<int>(GetParam().reported.size())) << "one tick per reported step";
    EXPECT_EQ(view.lastValue(), GetParam().snapped.back());
}

// Halves round away from zero: 2.5 gives 3, -0.5 gives -1, and -2.5 gives -3, while -0.49 stays 0.
// lastValue starts at 0, so returning to step 0 after opening reports nothing. The range runs from
// -8 to 15.
INSTANTIATE_TEST_SUITE_P(Moves, SliderStepping, ::testing::Values(
    SteppingCase{"WithinStepZero", {0.2, 0.49, -0.3, -0.49}, {0, 0, 0, 0}, {}},
    SteppingCase{"CrossingUp", {0.4, 0.6}, {0, 1}, {1}},
    SteppingCase{"CrossingDownBelowZero", {-0.4, -0.6, -1.2}, {0, -1, -1}, {-1}},
    SteppingCase{"PositiveHalfAwayFromZero", {2.5}, {3}, {3}},
    SteppingCase{"NegativeHalfAwayFromZero", {-0.5}, {-1}, {-1}},
    SteppingCase{"NegativeHalfFurtherOut", {-2.5}, {-3}, {-3}},
    SteppingCase{"JumpOverSeveralSteps", {5.3}, {5}, {5}},
    SteppingCase{"WobbleInsideAStep", {1.2, 0.8, 1.4}, {1, 1, 1}, {1}},
    SteppingCase{"BackAndForthAcrossABoundary", {1.2, 0.2, 1.2}, {1, 0, 1}, {1, 0, 1}},
    SteppingCase{"RangeEnds", {FontOptionsView::minimumValue, FontOptionsView::maximumValue}, {-8, 15}, {-8, 15}}),
    [](const auto& info) { return info.param.name; });

// The slider's words for a screen reader (the test runs without a translation: English).
struct ValueTextCase {
    int step;
    double percentPerStep;
    const char* expected;
};

void PrintTo(const ValueTextCase& c, std::ostream* out) { *out << c.expected; }

class SliderValueText : public ::testing::TestWithParam<ValueTextCase> {};

TEST_P(SliderValueText, SaysThePercentAndTheStepsFromNormal)
{
    EXPECT_EQ(FontOptionsView::valueText(GetParam().step, GetParam().percentPerStep), GetParam().expected);
}

// The percent is 100 plus step times percentPerStep, so 3 phone steps give 115% and 1 tablet step
// gives 107.5%. One step in either direction is singular, and step 0 says normal size.
INSTANTIATE_TEST_SUITE_P(Steps, SliderValueText, ::testing::Values(
    ValueTextCase{0, FontSizeManager::phoneOffset, "100%, normal size"},
    ValueTextCase{1, FontSizeManager::phoneOffset, "105%, 1 step larger"},
    ValueTextCase{3, FontSizeManager::phoneOffset, "115%, 3 steps larger"},
    ValueTextCase{-1, FontSizeManager::phoneOffset, "95%, 1 step smaller"},
    ValueTextCase{-8, FontSizeManager::phoneOffset, "60%, 8 steps smaller"},
    ValueTextCase{15, FontSizeManager::phoneOffset, "175%, 15 steps larger"},
    ValueTextCase{1, FontSizeManager::tabletOffset, "107.5%, 1 step larger"}));

}  // namespace
}  // namespace quorvilander
