/*
 * Tests how FaceTrackingView turns the selected segment into the near-or-far font choice and back.
 * A fake segmented control holds the index. A delegate writes the choice to an in-memory store,
 * which the tests read back to see what was reported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facetracking/FaceTrackingView.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {

class FakeSegmentedControl final : public SegmentedControl {
public:
    int selectedSegmentIndex() const override { return index; }
    void setSelectedSegmentIndex(int value) override { index = value; }
    // -1 stands for no segment selected until a test sets one.
    int index = -1;
};

// Answers as the page does: the choice goes to the preferences.
class StoringDelegate final : public FaceTrackingViewDelegate {
public:
    explicit StoringDelegate(SettingsManager& settings) : settings_(settings) {}
    // Writes straight through to the store, so storedChoice shows what the view reported.
    void bigFontNearSelected(bool near) override { settings_.userDefaults.setBool(settings_.bigFontNearKey, near); }

private:
    SettingsManager& settings_;
};

class FaceTrackingPanel : public ::testing::Test {
protected:
    FaceTrackingPanel() { view.segmentedControl = &control; }

    // Returns nullopt when the key was never written, which is different from a stored false.
    std::optional<PreferenceValue> storedChoice() const
    {
        for (auto& [key, value] : store.storedValues())
            if (key == settings.bigFontNearKey)
                return value;
        return std::nullopt;
    }

    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    FakeSegmentedControl control;
    FaceTrackingView view;
};

class SegmentChoice : public FaceTrackingPanel, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(SegmentChoice, ReportsNearOnlyForTheFirstSegment)
{
    auto delegate = std::make_shared<StoringDelegate>(settings);
    view.delegate = delegate;
    // The opposite value is stored first, so the check sees a real write.
    store.setBool(settings.bigFontNearKey, !GetParam().second);
    control.index = GetParam().first;
    view.segmentedControlValueChanged();
    EXPECT_EQ(storedChoice(), PreferenceValue(GetParam().second));
}

// Only index 0 means near; 1, any other index, and no selection all report far.
INSTANTIATE_TEST_SUITE_P(Segments, SegmentChoice,
                         ::testing::Values(std::pair{0, true}, std::pair{1, false}, std::pair{2, false},
                                           std::pair{-1, false}));

TEST_F(FaceTrackingPanel, StoresNothingWithoutADelegate)
{
    control.index = 0;
    view.segmentedControlValueChanged();
    EXPECT_EQ(storedChoice(), std::nullopt);

    auto gone = std::make_shared<StoringDelegate>(settings);
    view.delegate = gone;
    // The view's delegate reference outlives the object here, and an expired delegate is skipped
    // like a missing one.
    gone.reset();
    view.segmentedControlValueChanged();
    EXPECT_EQ(storedChoice(), std::nullopt);
}

TEST_F(FaceTrackingPanel, ShowsTheStoredChoice)
{
    // true selects segment 0 and false segment 1, matching what segmentedControlValueChanged
    // reports.
    view.selectSegment(true);
    EXPECT_EQ(control.index, 0);
    view.selectSegment(false);
    EXPECT_EQ(control.index, 1);
    // What it shows and what it reports agree in both directions.
    auto delegate = std::make_shared<StoringDelegate>(settings);
    view.delegate = delegate;
    for (bool near : {true, false}) {
        view.selectSegment(near);
        view.segmentedControlValueChanged();
        EXPECT_EQ(settings.userDefaults.boolForKey(settings.bigFontNearKey), near);
    }
}

}  // namespace
}  // namespace quorvilander
