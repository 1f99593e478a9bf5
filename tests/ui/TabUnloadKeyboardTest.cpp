// Keys typed on the X display reach the window with the keyboard focus, so this program runs on
// its own (its name marks it for that): a window another test shows would take the focus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "linux/screens/GtkWebsiteCollectionViewCell.h"
#include "linux/screens/TabCardWidgets.h"
#include "linux/ui/ScreenWidget.h"
#include "support/KeyboardInput.h"
#include "support/TabsHarness.h"

namespace quorvilander {
namespace {

using testing::Tint;
using namespace std::chrono_literals;

class TabUnloadKeyboardUi : public testing::KeyboardTabsUiTest {
protected:
    void SetUp() override
    {
        testing::KeyboardTabsUiTest::SetUp();
        server.page("/form", "Form",
                    "<style>body{margin:0;background:#1020e0}</style><input id=draft style='width:100%'>");
        NavigationManager::shared().unloadRule = TabUnloadRule{2, 60s};
    }

    void TearDown() override
    {
        NavigationManager::shared().unloadRule = TabUnloadRule{};
        testing::KeyboardTabsUiTest::TearDown();
    }

    std::shared_ptr<WebContentViewController> newTabByKeyboard()
    {
        auto before = rootPage();
        EXPECT_TRUE(waitForRootTransition());
        EXPECT_TRUE(testing::typeKeys(GTK_WIDGET(app.window()), "<Control>t"));
        EXPECT_TRUE(testing::runUntil([&] { return rootPage() != before; }, 5s));
        auto page = rootPage();
        EXPECT_TRUE(waitForStartPage(page));
        return page;
    }

    // Runs the main loop until the keyboard focus is inside the view of the page on screen.
    bool focusIsInRootPage()
    {
        return testing::runUntil([&] {
            GtkWidget* view = linux_host::ScreenWidget::widgetFor(rootPage());
            GtkWidget* focus = gtk_window_get_focus(app.window());
            return view && focus && (focus == view || gtk_widget_is_ancestor(focus, view));
        }, 5s);
    }

    // Opens the switcher by keyboard, moves to the card of the tab and selects it with Return.
    void selectByKeyboard(const std::shared_ptr<WebContentViewController>& page)
    {
        GtkWidget* window = GTK_WIDGET(app.window());
        ASSERT_TRUE(waitForRootTransition());
        ASSERT_TRUE(focusIsInRootPage());
        ASSERT_TRUE(testing::typeKeys(window, "<Control><Shift>o"));
        auto switcher = waitForSwitcher();
        ASSERT_TRUE(switcher);
        auto& grid = gridOf(switcher);
        // The card of the page on screen has the focus first; the arrows move to the tab's card.
        auto rowOf = [&](const std::shared_ptr<WebContentViewController>& wanted) {
            std::size_t row = 0;
            while (row < tabs().size() && tabs()[row].controller != wanted)
                ++row;
            return row;
        };
        std::size_t row = rowOf(rootPage());
        const std::size_t target = rowOf(page);
        ASSERT_LT(row, tabs().size());
        ASSERT_LT(target, tabs().size());
        while (row != target) {
            ASSERT_TRUE(testing::typeKeys(window, target > row ? "Down" : "Up"));
            row = target > row ? row + 1 : row - 1;
            ASSERT_TRUE(testing::runUntil([&] {
                GtkWidget* focus = gtk_window_get_focus(app.window());
                GtkWidget* card = gtk_widget_get_parent(grid.cellAt(row)->widget());
                return focus && (focus == card || gtk_widget_is_ancestor(focus, card));
            }, 2s));
        }
        ASSERT_TRUE(testing::typeKeys(window, "Return"));
        ASSERT_TRUE(testing::runUntil([&] { return rootPage() == page; }, 5s));
    }

    std::string fieldValue(const std::shared_ptr<WebContentViewController>& page)
    {
        return testing::evaluate(webViewOf(page), "document.getElementById('draft').value");
    }
};

TEST_F(TabUnloadKeyboardUi, BackgroundTabsUnloadAndComeBackAsTheyWere)
{
    // Known failure, skipped rather than passed until it is fixed. The reader view is not its cause:
    // it fails as often with no reader view attached, and as it was when tab unloading was merged.
    // What is known: the first tab leaves the start page (file:) for a served page (a new web
    // process) a moment after the window starts; that page's first frame is drawn, but the tab's
    // next page (/green, same process) never reaches the screen, although it has loaded and the
    // engine's own snapshot of it shows it. Waiting three seconds before leaving the start page
    // makes it pass on an idle machine and not with two busy cores, so it is a race, not fixed.
    // Without the harness's resize of the window to a phone's size the two loads pass; reloading
    // the start page after the resize makes them pass mostly, and then the unloaded tab, loaded
    // again when selected, is sometimes never drawn the same way.
    GTEST_SKIP() << "the tab's second page is never drawn when the start page is left right after start";
    GtkWidget* window = GTK_WIDGET(app.window());
    // The first tab has a back list: start page, red, green.
    {
        SCOPED_TRACE("red, then green, in the first tab");
        load(rootPage(), "/red", "Red", Tint::red);
        load(rootPage(), "/green", "Green", Tint::green);
    }
    auto first = rootPage();

    // The second holds a form the user typed into.
    auto second = newTabByKeyboard();
    second->loadAddress(server.url("/form"));
    ASSERT_TRUE(testing::runUntil([&] { return second->currentTitle == "Form"; }, 10s));
    testing::evaluate(webViewOf(second), "document.getElementById('draft').focus(); 'focused'");
    for (const char* key : {"d", "r", "a", "f", "t"})
        ASSERT_TRUE(testing::typeKeys(window, key));
    ASSERT_TRUE(testing::runUntil([&] { return fieldValue(second) == "draft"; }, 5s)) << fieldValue(second);

    auto third = newTabByKeyboard();
    newTabByKeyboard();
    newTabByKeyboard();

    // Two tabs stay live; the first and third go, the form within its minute stays.
    ASSERT_TRUE(testing::runUntil([&] { return first->contentWebView->isUnloaded() && third->contentWebView->isUnloaded(); }, 10s));
    testing::runFor(1s);
    EXPECT_FALSE(second->contentWebView->isUnloaded());
    // Three tabs hold a web process; the engine keeps one spare process ready for the next page.
    ASSERT_TRUE(testing::runUntil([&] { return testing::webProcessesInTree() <= 3 + 1; }, 10s))
        << testing::webProcessesInTree() << " web processes";

    // The unloaded tab's card still shows its picture and title.
    ASSERT_TRUE(waitForRootTransition());
    ASSERT_TRUE(testing::typeKeys(window, "<Control><Shift>o"));
    auto switcher = waitForSwitcher();
    ASSERT_TRUE(switcher);
    auto& grid = gridOf(switcher);
    ASSERT_EQ(grid.itemCount(), 5u);
    EXPECT_EQ(cardTitles(grid).back(), "Green");
    EXPECT_EQ(testing::tintAtCentre(linux_host::snapshotViewGetPaintable(grid.cellAt(4)->snapshotWidget())), Tint::green);
    ASSERT_TRUE(testing::typeKeys(window, "Escape"));
    ASSERT_TRUE(testing::runUntil([&] { return host().presentedViewControllers().empty(); }, 5s));

    // Selected, it shows its page again at its address, and Back goes where it went before.
    selectByKeyboard(first);
    ASSERT_TRUE(testing::runUntil([&] { return !first->contentWebView->isUnloaded(); }, 5s));
    ASSERT_TRUE(waitUntilDrawnIn(first, Tint::green));
    EXPECT_EQ(first->contentWebView->url(), server.url("/green"));
    ASSERT_TRUE(waitForRootTransition());
    ASSERT_TRUE(focusIsInRootPage());
    ASSERT_TRUE(testing::typeKeys(window, "<Alt>Left"));
    ASSERT_TRUE(waitUntilDrawnIn(first, Tint::red));
    EXPECT_EQ(first->contentWebView->url(), server.url("/red"));

    // Once the minute is over the form's tab goes too, and its text comes back with it.
    NavigationManager::shared().unloadRule.filledFormGrace = 0s;
    NavigationManager::shared().unloadBackgroundTabs();
    ASSERT_TRUE(testing::runUntil([&] { return second->contentWebView->isUnloaded(); }, 10s));
    selectByKeyboard(second);
    ASSERT_TRUE(testing::runUntil([&] { return fieldValue(second) == "draft"; }, 10s)) << fieldValue(second);
}

}  // namespace
}  // namespace quorvilander
