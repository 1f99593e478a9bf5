/*
 * Checks the window geometry rules: the size chosen for a first window on a given screen, the
 * choice between a kept geometry and that first size, and how geometry is written to and read back
 * from a preferences store. The screen cases are data-driven, so each row needs only a name, a
 * screen size and the expected geometry. Stored values that cannot describe a real window must
 * read back as nothing kept and so fall back to the first-window size.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "storage/InMemoryPreferencesStore.h"
#include "ui/WindowGeometry.h"

namespace quorvilander {

// Googletest calls PrintTo to show values in failure messages, so a mismatch reads like "896x870
// maximized" rather than raw bytes.
void PrintTo(const WindowGeometry& geometry, std::ostream* out)
{
    *out << geometry.width << "x" << geometry.height << (geometry.maximized ? " maximized" : "");
}

namespace {

// One row of the screen table; name also becomes the test-name suffix, so it must stay a valid
// identifier.
struct ScreenCase {
    const char* name;
    int screenWidth;
    int screenHeight;
    WindowGeometry first;
};

// Only the name is printed, because the numbers already appear in the failing EXPECT_EQ.
void PrintTo(const ScreenCase& screenCase, std::ostream* out) { *out << screenCase.name; }

class FirstWindow : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FirstWindow, SuitsTheScreen)
{
    // The same expected geometry must come out of both functions, which pins windowGeometryToOpen
    // to firstWindowGeometry whenever nothing is kept.
    EXPECT_EQ(firstWindowGeometry(GetParam().screenWidth, GetParam().screenHeight), GetParam().first);
    // With nothing kept, that is what opens.
    EXPECT_EQ(windowGeometryToOpen(std::nullopt, GetParam().screenWidth, GetParam().screenHeight), GetParam().first);
}

// Sideways phones get a square window at the short side (720x360 gives 360x360), and a 0x0 screen
// falls back to the upright-phone size 360x720.
INSTANTIATE_TEST_SUITE_P(
    Screens, FirstWindow,
    ::testing::Values(ScreenCase{"PhoneUpright", 360, 720, {360, 720, false}},
                      ScreenCase{"PhoneSideways", 720, 360, {360, 360, false}},
                      ScreenCase{"SmallPhone", 320, 568, {320, 568, false}},
                      ScreenCase{"Desktop1280x1024", 1280, 1024, {896, 870, false}},
                      ScreenCase{"Desktop1920x1080", 1920, 1080, {1280, 918, false}},
                      ScreenCase{"WideDesktop3840x2160", 3840, 2160, {1280, 1000, false}},
                      // A tablet held upright gets a window that is no narrower than a phone's.
                      ScreenCase{"TabletUpright", 600, 960, {420, 816, false}},
                      ScreenCase{"LowDesktop1024x600", 1024, 600, {717, 600, false}},
                      ScreenCase{"UnknownScreen", 0, 0, {360, 720, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// A kept size larger than the screen is cut to the screen while maximized is kept: 1400x900 on
// 1280x800 becomes 1280x800 maximized. A 0x0 screen does no clamping.
TEST(KeptWindow, ReturnsAsItWasAndShrinksToASmallerScreen)
{
    const WindowGeometry kept{1400, 900, true};
    EXPECT_EQ(windowGeometryToOpen(kept, 1920, 1080), kept);
    EXPECT_EQ(windowGeometryToOpen(kept, 1280, 800), (WindowGeometry{1280, 800, true}));
    EXPECT_EQ(windowGeometryToOpen(kept, 0, 0), kept) << "an unknown screen keeps it as it was";
}

// Each keepWindowGeometry overwrites the previous one, and a fresh store reads back as nullopt.
TEST(KeptWindow, IsStoredAndReadBack)
{
    InMemoryPreferencesStore store;
    EXPECT_EQ(keptWindowGeometry(store), std::nullopt);

    keepWindowGeometry(store, {1000, 700, true});
    EXPECT_EQ(keptWindowGeometry(store), (WindowGeometry{1000, 700, true}));
    keepWindowGeometry(store, {800, 600, false});
    EXPECT_EQ(keptWindowGeometry(store), (WindowGeometry{800, 600, false}));

    // A window that never had a size keeps what was there.
    keepWindowGeometry(store, {0, 0, true});
    // The 0x0 write was ignored, so the 800x600 geometry from before is still read back.
    EXPECT_EQ(keptWindowGeometry(store), (WindowGeometry{800, 600, false}));
}

TEST(KeptWindow, UnusableStoredValuesCountAsNothingKept)
{
    // Each pair is a width and a height: a zero width, a negative width, a height of 2^40, a width
    // stored as a string and a height with a fraction.
    const std::vector<std::pair<PreferenceValue, PreferenceValue>> damaged{
        {std::int64_t{0}, std::int64_t{600}},        {std::int64_t{-800}, std::int64_t{600}},
        {std::int64_t{800}, std::int64_t{1} << 40},  {std::string("800"), std::int64_t{600}},
        {std::int64_t{800}, 600.5},
    };
    for (const auto& [width, height] : damaged) {
        // A fresh store per case, so one damaged value cannot leak into the next case.
        InMemoryPreferencesStore store;
        // Writes a variant value with the setter matching its alternative, so wrong types end up
        // stored under the geometry keys. A double is narrowed to float by setFloat.
        auto set = [&](std::string_view key, const PreferenceValue& value) {
            std::visit([&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // if constexpr keeps only the matching branch, so each setter is compiled for its
                // own type alone.
                if constexpr (std::is_same_v<T, std::int64_t>)
                    store.setInteger(key, v);
                else if constexpr (std::is_same_v<T, double>)
                    store.setFloat(key, static_cast<float>(v));
                else if constexpr (std::is_same_v<T, std::string>)
                    store.setString(key, v);
                else
                    store.setBool(key, v);
            }, value);
        };
        set(windowWidthKey, width);
        set(windowHeightKey, height);
        EXPECT_EQ(keptWindowGeometry(store), std::nullopt);
        // Nothing kept means opening falls back to the first-window size for the same screen.
        EXPECT_EQ(windowGeometryToOpen(keptWindowGeometry(store), 1280, 1024), firstWindowGeometry(1280, 1024));
    }
}

}  // namespace
}  // namespace quorvilander
