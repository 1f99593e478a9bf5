// Keys typed on the X display reach the window with the keyboard focus, so this program runs on
// its own (its name marks it for that): a window another test shows would take the focus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "linux/screens/GtkWebsiteCollectionViewCell.h"
#include "linux/ui/ScreenWidget.h"
#include "storage/SettingsManager.h"
#include "support/KeyboardInput.h"
#include "support/TabsHarness.h"

namespace quorvilander {
namespace {

using testing::Tint;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

class TabKeyboardUi : public testing::KeyboardTabsUiTest {
protected:
    // Runs the main loop until the keyboard focus is inside the page's view.
    bool focusIsIn(const std::shared_ptr<WebContentViewController>& page)
    {
        GtkWidget* view = linux_host::ScreenWidget::widgetFor(page);
        return testing::runUntil([&] {
            GtkWidget* focus = gtk_window_get_focus(app.window());
            return focus && (focus == view || gtk_widget_is_ancestor(focus, view));
        }, 5s);
    }
};

TEST_F(TabKeyboardUi, TheKeyboardOpensClosesAndSwitchesTabs)
{
    GtkWidget* window = GTK_WIDGET(app.window());
    load(rootPage(), "/red", "Red", Tint::red);
    auto red = rootPage();

    // Ctrl+T: a new tab on the start page, faded in.
    ASSERT_TRUE(testing::typeKeys(window, "<Control>t"));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() != red; }, 5s));
    auto second = rootPage();
    EXPECT_TRUE(second->isNewTab);
    EXPECT_EQ(host().rootTransition().direction, TransitionOptions::Direction::fade);
    ASSERT_TRUE(waitForStartPage(second));
    ASSERT_EQ(tabs().size(), 2u);

    // Ctrl+W: that tab closes and the newest remaining one shows.
    ASSERT_TRUE(waitForRootTransition());
    ASSERT_TRUE(focusIsIn(second));
    ASSERT_TRUE(testing::typeKeys(window, "<Control>w"));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() == red; }, 5s));
    ASSERT_EQ(tabs().size(), 1u);

    // Ctrl+Shift+O opens the switcher; Escape closes it.
    ASSERT_TRUE(waitForRootTransition());
    ASSERT_TRUE(focusIsIn(red));
    ASSERT_TRUE(testing::typeKeys(window, "<Control><Shift>o"));
    ASSERT_TRUE(waitForSwitcher());
    ASSERT_TRUE(testing::typeKeys(window, "Escape"));
    ASSERT_TRUE(testing::runUntil([&] { return host().presentedViewControllers().empty(); }, 5s));
    // The keyboard focus goes back into the page it came from.
    ASSERT_TRUE(focusIsIn(red));

    // Ctrl+W on the last tab: the last page is forgotten and a new tab opens.
    ASSERT_TRUE(testing::typeKeys(window, "<Control>w"));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() != red; }, 5s));
    EXPECT_TRUE(rootPage()->isNewTab);
    EXPECT_FALSE(SettingsManager::shared().lastHistoryObject.has_value());
    ASSERT_EQ(tabs().size(), 1u);
    EXPECT_THAT(analytics->eventNames(),
                ElementsAre("new_tab", "closed_tab", "tabs_tapped", "closed_tab", "new_tab"));
}

TEST_F(TabKeyboardUi, InTheSwitcherArrowsMoveBetweenCardsAndEnterSelects)
{
    openThreeColouredTabs();
    auto green = tabs()[1].controller;
    auto switcher = openSwitcher();
    ASSERT_TRUE(switcher);
    auto& grid = gridOf(switcher);
    GtkWidget* window = GTK_WIDGET(app.window());
    auto focusedCard = [&]() -> int {
        GtkWidget* focus = gtk_window_get_focus(app.window());
        for (std::size_t row = 0; row < grid.itemCount(); ++row) {
            GtkWidget* child = gtk_widget_get_parent(grid.cellAt(row)->widget());
            if (focus && (focus == child || gtk_widget_is_ancestor(focus, child)))
                return static_cast<int>(row);
        }
        return -1;
    };
    // The card of the page on screen has the focus first.
    EXPECT_EQ(focusedCard(), 0);
    ASSERT_TRUE(testing::typeKeys(window, "Down"));
    ASSERT_TRUE(testing::runUntil([&] { return focusedCard() == 1; }, 2s));
    // Tab reaches the card's erase button before the next card.
    ASSERT_TRUE(testing::typeKeys(window, "Tab"));
    GtkWidget* eraseButton = grid.cellAt(1)->eraseButton();
    ASSERT_TRUE(testing::runUntil([&] { return gtk_window_get_focus(app.window()) == eraseButton; }, 2s));
    ASSERT_TRUE(testing::typeKeys(window, "<Shift>Tab"));
    ASSERT_TRUE(testing::runUntil([&] { return focusedCard() == 1 && gtk_window_get_focus(app.window()) != eraseButton; }, 2s));
    analytics->clear();
    ASSERT_TRUE(testing::typeKeys(window, "Return"));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() == green; }, 5s));
    EXPECT_TRUE(host().presentedViewControllers().empty());
    EXPECT_THAT(analytics->eventNames(), ElementsAre("switched_tab"));
}

}  // namespace
}  // namespace quorvilander
