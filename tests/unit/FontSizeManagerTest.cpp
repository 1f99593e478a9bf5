/*
 * Checks how FontSizeManager turns a step offset into a text-size percentage, prints the offset
 * and runs a size script in a web view. Each test builds the manager over a SettingsManager backed
 * by an in-memory store, so whatever the store holds before construction decides the starting
 * offset. The fixture's RecordingConsole and RecordingWebView collect the printed lines, the
 * scripts run and the questions asked. The expected sizes fit 100 plus 5 per step on a phone and
 * 7.5 per step on a tablet: offset 4 on a tablet gives 130%. Later tests cover a weakly held view,
 * page measurement that raises the lowest step, and ScopedShared.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "browser/FontSizeManager.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using testing::RecordingConsole;
using testing::RecordingWebView;

// Every size script is this prefix, then the size with one decimal, a percent sign and a closing
// quote, as in scriptPrefix + "110.0%'".
const std::string scriptPrefix = "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '";

class FontSizeManagerTest : public ::testing::Test {
protected:
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    RecordingConsole console;
    // The fixture keeps this reference, so the view outlives every manager built in a test.
    std::shared_ptr<RecordingWebView> webView = std::make_shared<RecordingWebView>();
};

TEST_F(FontSizeManagerTest, StartsAtTheIntegerDefaultWhenNothingIsStored)
{
    // With nothing stored the offset is 0, giving 100%. The constructor itself prints the offset,
    // which is the single expected console line.
    FontSizeManager manager(settings, DeviceIdiom::phone);
    EXPECT_EQ(manager.currentFontOffset(), 0.0);
    EXPECT_EQ(manager.currentFontSize(), 100.0);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Current font offset: 0.0"});
    EXPECT_EQ(manager.fontSizeScript(), scriptPrefix + "100.0%'");
}

TEST_F(FontSizeManagerTest, StartsFromTheStoredFloatWidened)
{
    // -3.5 steps on a phone gives 100 - 17.5 = 82.5%.
    store.setFloat(settings.lastFontOffsetKey, -3.5f);
    FontSizeManager manager(settings, DeviceIdiom::phone);
    EXPECT_EQ(manager.currentFontOffset(), -3.5);
    EXPECT_EQ(manager.currentFontSize(), 82.5);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Current font offset: -3.5"});

    // The value is read as a 32-bit float, so an offset without an exact binary form keeps the
    // float's rounding.
    store.setFloat(settings.lastFontOffsetKey, 0.1f);
    FontSizeManager widened(settings, DeviceIdiom::phone);
    EXPECT_EQ(widened.currentFontOffset(), static_cast<double>(0.1f));
    // The console prints the widened double at full precision, not the float's short form 0.1.
    EXPECT_EQ(console.lines().back(), "Current font offset: 0.10000000149011612");
}

TEST_F(FontSizeManagerTest, AStoredIntegerReadsAsANumberAndADamagedOneAsZero)
{
    // A stored integer 4 is read as offset 4, and on a tablet 100 + 4 × 7.5 = 130%.
    store.setInteger(settings.lastFontOffsetKey, 4);
    EXPECT_EQ(FontSizeManager(settings, DeviceIdiom::tablet).currentFontSize(), 130.0);

    // A stored NaN falls back to offset 0 and so to 100%.
    store.setFloat(settings.lastFontOffsetKey, std::numeric_limits<float>::quiet_NaN());
    FontSizeManager damaged(settings, DeviceIdiom::tablet);
    EXPECT_EQ(damaged.currentFontOffset(), 0.0);
    EXPECT_EQ(damaged.currentFontSize(), 100.0);
}

TEST_F(FontSizeManagerTest, PrintsTheOffsetAndRunsTheExactScriptInTheWebView)
{
    FontSizeManager manager(settings, DeviceIdiom::tablet);
    manager.setWebView(webView);
    // Construction and handover have already printed and run once, so both records are cleared and
    // only what setCurrentFontOffset does is left.
    console.clear();
    webView->scripts.clear();

    // One tablet step gives 100 + 7.5 = 107.5%.
    manager.setCurrentFontOffset(1);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Current font offset: 1.0"});
    EXPECT_EQ(webView->scripts,
              std::vector<std::string>{"document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '107.5%'"});
}

TEST_F(FontSizeManagerTest, TheSameOffsetAgainPrintsAndRunsAgain)
{
    FontSizeManager manager(settings, DeviceIdiom::phone);
    manager.setWebView(webView);
    console.clear();
    webView->scripts.clear();

    // Nothing is de-duplicated: an unchanged offset still prints and runs the script each time.
    manager.setCurrentFontOffset(2);
    manager.setCurrentFontOffset(2);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Current font offset: 2.0", "Current font offset: 2.0"}));
    EXPECT_EQ(webView->scripts, (std::vector<std::string>{scriptPrefix + "110.0%'", scriptPrefix + "110.0%'"}));
}

TEST_F(FontSizeManagerTest, WithoutAWebViewTheSizeChangesButNothingRuns)
{
    FontSizeManager manager(settings, DeviceIdiom::phone);
    // Without a view, setting and applying only update the size. 4 phone steps give 120%, and
    // applyFontSize must not fail.
    manager.setCurrentFontOffset(4);
    manager.applyFontSize();
    EXPECT_EQ(manager.currentFontSize(), 120.0);

    // Nothing was kept back for later: the first view handed over sees one script, the current size.
    manager.setWebView(webView);
    EXPECT_EQ(webView->scripts, std::vector<std::string>{scriptPrefix + "120.0%'"});
}

TEST_F(FontSizeManagerTest, AClosedPagesWebViewIsNeverUsed)
{
    FontSizeManager manager(settings, DeviceIdiom::phone);
    auto closing = std::make_shared<RecordingWebView>();
    std::weak_ptr<RecordingWebView> watch = closing;
    manager.setWebView(closing);
    closing.reset();
    // The weak_ptr has expired, which shows the manager held no strong reference to the view.
    ASSERT_TRUE(watch.expired()) << "the manager must not keep the view alive";

    // The expired view must be skipped, while -2 phone steps still give 90%.
    manager.setCurrentFontOffset(-2);
    manager.applyFontSize();
    EXPECT_EQ(manager.currentFontSize(), 90.0);
}

TEST_F(FontSizeManagerTest, TheSizeFollowsTheWebViewHandedOverLast)
{
    FontSizeManager manager(settings, DeviceIdiom::phone);
    auto other = std::make_shared<RecordingWebView>();
    // Handing over a view runs the current size at once. This view gets 100%, then 115% for offset
    // 3.
    manager.setWebView(webView);
    manager.setCurrentFontOffset(3);
    // The new view gets 115% on handover and then 105% for offset 1. The old view receives nothing
    // more.
    manager.setWebView(other);
    manager.setCurrentFontOffset(1);

    EXPECT_EQ(webView->scripts, (std::vector<std::string>{scriptPrefix + "100.0%'", scriptPrefix + "115.0%'"}));
    EXPECT_EQ(other->scripts, (std::vector<std::string>{scriptPrefix + "115.0%'", scriptPrefix + "105.0%'"}));
}

// A page whose main text is small raises the steps below its lowest one to it; the step the user
// chose is kept (and is drawn again on a page with larger text).
TEST_F(FontSizeManagerTest, ThePagesMainTextSetsItsLowestStep)
{
    // Offset -8 on a phone is drawn at 60% until the page's text has been measured.
    store.setFloat(settings.lastFontOffsetKey, -8);
    FontSizeManager manager(settings, DeviceIdiom::phone);
    int changes = 0;
    manager.onLowestFontOffsetChanged = [&] { ++changes; };
    manager.setWebView(webView);
    // Besides running the size script, setWebView asks the view one measuring question.
    ASSERT_EQ(webView->questions.size(), 1u) << "the page is measured when it is handed over";
    EXPECT_EQ(webView->scripts.back(), scriptPrefix + "60.0%'");

    // The test expects the answer 11 to make -4 the lowest step. The chosen -8 is then drawn at
    // -4, which is 80%.
    ASSERT_TRUE(webView->answer("11"));
    EXPECT_EQ(manager.lowestFontOffset(), -4);
    EXPECT_EQ(manager.appliedFontOffset(), -4);
    EXPECT_EQ(manager.currentFontOffset(), -8) << "the chosen step is kept";
    EXPECT_EQ(manager.currentFontSize(), 80.0);
    EXPECT_EQ(webView->scripts.back(), scriptPrefix + "80.0%'");
    EXPECT_EQ(changes, 2);  // the handover (not measured yet) and the answer

    // Steps at or above the lowest are drawn as chosen; below it, at it.
    manager.setCurrentFontOffset(-2);
    EXPECT_EQ(manager.currentFontSize(), 90.0);
    // -6 is below the lowest step -4, so it is drawn at 80% instead of 70%.
    manager.setCurrentFontOffset(-6);
    EXPECT_EQ(manager.currentFontSize(), 80.0);

    // The same answer again changes nothing and runs nothing.
    const auto scriptsBefore = webView->scripts.size();
    // A new question gets the same answer, so the lowest step stays -4 and neither a script nor
    // the callback runs.
    manager.measurePageText();
    ASSERT_TRUE(webView->answer("11"));
    EXPECT_EQ(webView->scripts.size(), scriptsBefore);
    EXPECT_EQ(changes, 2);

    // A page with larger text (or none the view could read) offers every step again.
    for (const std::optional<std::string>& answer : {std::optional<std::string>("16"), std::optional<std::string>(""),
                                                     std::optional<std::string>("abc"), std::optional<std::string>()}) {
        // Each round first raises the lowest step with 11, so the reset to -8 is seen from a
        // raised state. The current -6 is then drawn at 100 - 30 = 70%.
        manager.measurePageText();
        ASSERT_TRUE(webView->answer("11"));
        manager.measurePageText();
        ASSERT_TRUE(webView->answer(answer));
        // value_or labels a failure with the answer, or with "nothing" for the empty optional.
        EXPECT_EQ(manager.lowestFontOffset(), -8) << answer.value_or("nothing");
        EXPECT_EQ(manager.currentFontSize(), 70.0) << answer.value_or("nothing");
    }
}

TEST_F(FontSizeManagerTest, AnAnswerCountsOnlyForThePageStillShownAndTheManagerStillThere)
{
    auto manager = std::make_unique<FontSizeManager>(settings, DeviceIdiom::phone);
    auto other = std::make_shared<RecordingWebView>();
    manager->setWebView(webView);
    manager->setWebView(other);
    // The first view's question can still be answered, but the answer must leave the unmeasured
    // lowest step at -8.
    ASSERT_TRUE(webView->answer("11"));
    EXPECT_EQ(manager->lowestFontOffset(), -8) << "the answer of a page no longer shown";

    manager->measurePageText();
    // Two questions are pending on the second view, one from the handover and one from
    // measurePageText. Answering both after the manager is destroyed must not reach it.
    manager.reset();
    EXPECT_TRUE(other->answer("11"));
    EXPECT_TRUE(other->answer("11"));  // answers after the manager is gone touch nothing
}

TEST_F(FontSizeManagerTest, ScopedSharedReplacesTheSharedInstanceForItsLife)
{
    FontSizeManager manager(settings, DeviceIdiom::phone);
    {
        FontSizeManager::ScopedShared scope(manager);
        // Within the scope, shared() returns the manager passed to ScopedShared.
        EXPECT_EQ(&FontSizeManager::shared(), &manager);
    }
    FontSizeManager other(settings, DeviceIdiom::tablet);
    FontSizeManager::ScopedShared outer(other);
    {
        // When the inner scope ends it must restore the outer override, not the instance that
        // existed before any scope.
        FontSizeManager::ScopedShared inner(manager);
    }
    EXPECT_EQ(&FontSizeManager::shared(), &other) << "an inner scope restores the outer replacement";
}

// Holds one offset case: the offset passed in, its expected console text, and the expected size
// text, which is used both in the script and, through stod, as the number.
struct SizeCase {
    DeviceIdiom idiom;
    double offset;
    std::string offsetText;
    std::string sizeText;
};

// Gives gtest a readable description of a failing case, such as "-8.0 steps: 40.0%".
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.offsetText << " steps: " << c.sizeText << "%";
}

class OffsetToSize : public FontSizeManagerTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(OffsetToSize, GivesThePercentageOfTheDevice)
{
    const auto& [idiom, offset, offsetText, sizeText] = GetParam();
    FontSizeManager manager(settings, idiom);
    manager.setWebView(webView);
    console.clear();
    webView->scripts.clear();

    manager.setCurrentFontOffset(offset);
    // Parsing sizeText makes the numeric size and the script text come from one expectation.
    EXPECT_EQ(manager.currentFontSize(), std::stod(sizeText));
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Current font offset: " + offsetText});
    EXPECT_EQ(webView->scripts, std::vector<std::string>{scriptPrefix + sizeText + "%'"});
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, OffsetToSize, ::testing::Values(
    SizeCase{DeviceIdiom::phone, 0, "0.0", "100.0"},
    SizeCase{DeviceIdiom::tablet, 0, "0.0", "100.0"},
    SizeCase{DeviceIdiom::phone, -8, "-8.0", "60.0"},
    SizeCase{DeviceIdiom::tablet, -8, "-8.0", "40.0"},
    SizeCase{DeviceIdiom::phone, 15, "15.0", "175.0"},
    SizeCase{DeviceIdiom::tablet, 15, "15.0", "212.5"},
    SizeCase{DeviceIdiom::phone, 3, "3.0", "115.0"},
    SizeCase{DeviceIdiom::tablet, 3, "3.0", "122.5"},
    SizeCase{DeviceIdiom::phone, 1.5, "1.5", "107.5"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "-8.0" on a tablet becomes
        // Tablet_m8_0.
        std::string name = (info.param.idiom == DeviceIdiom::tablet ? "Tablet_" : "Phone_") + info.param.offsetText;
        for (char& c : name)
            if (c == '-') c = 'm'; else if (c == '.') c = '_';
        return name;
    });

}  // namespace
}  // namespace quorvilander
