/*
 * Exercises the tab switcher in a TabsUiTest window. Tests open coloured tabs served by the
 * fixture's server, present the switcher, and check its grid of cards: their order, size, snapshot
 * tint and titles. They also check the fade back to a page after a card is selected, the new-tab
 * button, and closing tabs with a card's erase button, along with the analytics events each action
 * records. Cards run newest first, and tabs() uses the same order, so with three tabs row 2 and
 * tabs()[2] are both the oldest, red page.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "linux/screens/GtkWebsiteCollectionViewCell.h"
#include "linux/screens/TabCardWidgets.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "support/TabsHarness.h"

namespace quorvilander {
namespace {

using linux_host::GtkNavigationTabsView;
using linux_host::GtkWebsiteCollectionViewCell;
using testing::Tint;
using ::testing::ElementsAre;

class TabSwitcherUi : public testing::TabsUiTest {
protected:
    // The row is the card's position in the grid at the time of the click, so after an erase the
    // rows below move up.
    void clickSelect(GtkNavigationTabsView& grid, std::size_t row) { click(grid.cellAt(row)->selectButton()); }
    void clickErase(GtkNavigationTabsView& grid, std::size_t row) { click(grid.cellAt(row)->eraseButton()); }
};

TEST_F(TabSwitcherUi, ThreeTabsShowThreeSquareCardsNewestFirstWithTheirTitlesAndSnapshots)
{
    openThreeColouredTabs();
    auto switcher = openSwitcher();
    ASSERT_TRUE(switcher);
    auto& grid = gridOf(switcher);

    ASSERT_EQ(grid.itemCount(), 3u);
    // The newest tab comes first, so the three coloured tabs appear in the reverse of the order
    // they were opened.
    EXPECT_THAT(cardTitles(grid), ElementsAre("Blue", "Green", "Red"));
    const std::array<Tint, 3> tints{Tint::blue, Tint::green, Tint::red};
    GtkWidget* content = gtk_window_get_child(app.window());
    const int windowWidth = gtk_widget_get_width(content);
    // The window is phone-sized, so each card is expected to be phoneWidth less 32 wide, with 16
    // on each side.
    ASSERT_EQ(windowWidth, phoneWidth);
    for (std::size_t row = 0; row < 3; ++row) {
        GtkWebsiteCollectionViewCell* card = grid.cellAt(row);
        // The colour at the centre of the snapshot shows which tab's page the card pictures.
        EXPECT_EQ(testing::tintAtCentre(linux_host::snapshotViewGetPaintable(card->snapshotWidget())), tints[row]) << "card " << row;
        // The snapshot fills the square from the top left with its aspect kept, and both the card
        // and the snapshot use corner radius 4.
        EXPECT_EQ(linux_host::snapshotViewGetContentMode(card->snapshotWidget()), linux_host::SnapshotContentMode::scaleAspectFillFromTopLeft);
        EXPECT_EQ(card->cardCornerRadius(), 4);
        EXPECT_EQ(linux_host::snapshotViewGetCornerRadius(card->snapshotWidget()), 4);
        // Square, as wide as the window less 32 on a phone held upright.
        EXPECT_EQ(gtk_widget_get_width(card->widget()), windowWidth - 32) << "card " << row;
        EXPECT_EQ(gtk_widget_get_height(card->widget()), gtk_widget_get_width(card->widget()));
    }
    // The navigation bar's title reads "Tabs" and its left button reads "OK".
    EXPECT_EQ(adw_window_title_get_title(ADW_WINDOW_TITLE(testing::findDescendant(bar()->navigationBar(), ADW_TYPE_WINDOW_TITLE))),
              std::string("Tabs"));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(bar()->leftButton())), "OK");

    EXPECT_FALSE(testing::saveScreenshot(content, "tab-switcher-three-tabs").empty());
}

// The switcher opened right after a page has loaded, before the engine has drawn it on screen,
// still shows that page on its card: the picture is the tab's own page, not the last thing drawn.
TEST_F(TabSwitcherUi, ACardShowsItsOwnPageAlsoWhenTheSwitcherOpensRightAfterTheLoad)
{
    auto page = rootPage();
    ASSERT_TRUE(waitForStartPage(page));
    testing::LoadWatcher loads(webViewOf(page));
    page->loadAddress(server.url("/red"));
    // The test waits only for the title to change, not for the page to be painted, so the switcher
    // opens before the engine has drawn red.
    ASSERT_TRUE(testing::runUntil([&] { return page->currentTitle == "Red"; }));
    auto switcher = openSwitcher();
    ASSERT_TRUE(switcher);
    auto& grid = gridOf(switcher);
    ASSERT_EQ(grid.itemCount(), 1u);
    GtkWidget* picture = grid.cellAt(0)->snapshotWidget();
    // The card must turn red within 5 s, which shows that its picture comes from the tab's own
    // page.
    ASSERT_TRUE(testing::runUntil([&] {
        return testing::tintAtCentre(linux_host::snapshotViewGetPaintable(picture)) == Tint::red;
    }, std::chrono::seconds(5)));
}

TEST_F(TabSwitcherUi, AWideWindowShowsPhoneSizedCardsSideBySideInCentredColumns)
{
    openThreeColouredTabs();
    ASSERT_TRUE(testing::resizeWindowContent(app.window(), 1024, 768));
    // Waiting for the root page to be redrawn at the new size keeps the switcher from opening on a
    // layout that is not yet settled.
    ASSERT_TRUE(waitUntilDrawnIn(rootPage(), Tint::blue));
    auto switcher = openSwitcher();
    ASSERT_TRUE(switcher);
    auto& grid = gridOf(switcher);
    GtkWidget* content = gtk_window_get_child(app.window());
    testing::waitForPaint(content);

    std::vector<graphene_rect_t> cards;
    for (std::size_t row = 0; row < grid.itemCount(); ++row) {
        graphene_rect_t bounds;
        ASSERT_TRUE(gtk_widget_compute_bounds(grid.cellAt(row)->widget(), content, &bounds));
        // Cards stay at 328 by 328 on a wide window instead of growing with it.
        EXPECT_EQ(bounds.size.width, 328) << "card " << row;
        EXPECT_EQ(bounds.size.height, 328) << "card " << row;
        cards.push_back(bounds);
    }
    ASSERT_EQ(cards.size(), 3u);
    // Two columns 16 px apart, newest first along the row, the two columns centred.
    EXPECT_EQ(cards[0].origin.y, cards[1].origin.y);
    EXPECT_EQ(cards[1].origin.x - (cards[0].origin.x + cards[0].size.width), 16);
    // The third card wraps to a second row, below the first card and in the same column.
    EXPECT_GT(cards[2].origin.y, cards[0].origin.y);
    EXPECT_EQ(cards[2].origin.x, cards[0].origin.x);
    // The left and right margins must match within 1 px: two 328 columns with a 16 gap take 672,
    // so a 1024-wide window leaves (1024 - 672) / 2 = 176 on each side.
    EXPECT_NEAR(cards[0].origin.x, 1024 - (cards[1].origin.x + cards[1].size.width), 1);

    EXPECT_FALSE(testing::saveScreenshot(content, "tab-switcher-desktop").empty());
}

TEST_F(TabSwitcherUi, SelectingACardFadesToThatTabsPage)
{
    openThreeColouredTabs();
    auto red = tabs()[2].controller;
    auto switcher = openSwitcher();
    analytics->clear();

    // Row 2 is the oldest card, the red tab.
    clickSelect(gridOf(switcher), 2);

    // The switcher is gone as soon as the click returns, while the fade to the page is still
    // running.
    EXPECT_TRUE(host().presentedViewControllers().empty()) << "closed at once, without animation";
    EXPECT_EQ(rootPage(), red);
    // The fade is linear and lasts 0.2 seconds; it is captured right after the click, while it is
    // still running.
    const auto transition = host().rootTransition();
    EXPECT_TRUE(transition.running);
    EXPECT_EQ(transition.direction, TransitionOptions::Direction::fade);
    EXPECT_EQ(transition.curve, TransitionOptions::Curve::linear);
    EXPECT_DOUBLE_EQ(transition.duration, 0.2);
    EXPECT_TRUE(waitForRootTransition());
    EXPECT_THAT(analytics->eventNames(), ElementsAre("switched_tab"));
    // Selecting a card switches tabs but closes none of them.
    EXPECT_EQ(tabs().size(), 3u);
    EXPECT_STREQ(webkit_web_view_get_title(webViewOf(red)), "Red");
}

TEST_F(TabSwitcherUi, AddingATabOpensTheStartPageInANewPage)
{
    SettingsManager& settings = SettingsManager::shared();
    // Reopening on the last page is on and a last page is stored, but the new tab must still open
    // on the start page.
    settings.userDefaults.setBool(settings.reopenOnLastPageKey, true);
    settings.userDefaults.setString(settings.lastPageKey, *encodeHistoryObject({"Red", server.url("/red"), 1.0}));
    auto first = rootPage();
    auto switcher = openSwitcher();
    analytics->clear();

    // The bar's right button adds a tab.
    click(bar()->rightButton());

    EXPECT_TRUE(host().presentedViewControllers().empty());
    auto fresh = rootPage();
    ASSERT_NE(fresh, first);
    EXPECT_TRUE(fresh->isNewTab);
    EXPECT_EQ(host().rootTransition().direction, TransitionOptions::Direction::fade);
    ASSERT_TRUE(waitForStartPage(fresh));
    EXPECT_TRUE(std::string(webkit_web_view_get_uri(webViewOf(fresh))).starts_with("file://"));
    ASSERT_EQ(tabs().size(), 2u);
    // The new tab becomes the first entry, in line with the newest-first order.
    EXPECT_EQ(tabs()[0].controller, fresh);
    EXPECT_THAT(analytics->eventNames(), ElementsAre("new_tab"));
}

TEST_F(TabSwitcherUi, ClosingOneOfSeveralTabsRemovesItsCardAndKeepsTheSwitcherOpen)
{
    openThreeColouredTabs();
    auto switcher = openSwitcher();
    auto& grid = gridOf(switcher);
    analytics->clear();

    // Erasing row 1 removes the green card; the switcher stays presented because tabs remain.
    clickErase(grid, 1);

    EXPECT_THAT(cardTitles(grid), ElementsAre("Blue", "Red"));
    EXPECT_EQ(tabs().size(), 2u);
    EXPECT_EQ(host().presentedViewControllers().size(), 1u);
    EXPECT_THAT(analytics->eventNames(), ElementsAre("closed_tab"));
    // The card that moved up answers for its new position.
    clickErase(grid, 1);
    // Row 1 now holds the red card, which moved up, so the same row index erases it.
    EXPECT_THAT(cardTitles(grid), ElementsAre("Blue"));
    ASSERT_EQ(tabs().size(), 1u);
    EXPECT_EQ(tabs()[0].controller->currentTitle, "Blue");
}

TEST_F(TabSwitcherUi, ClosingTheOnlyTabForgetsTheLastPageAndOpensANewTab)
{
    load(rootPage(), "/red", "Red", Tint::red);
    SettingsManager& settings = SettingsManager::shared();
    // Loading the page recorded it as the last history object.
    ASSERT_TRUE(settings.lastHistoryObject.has_value());
    auto only = rootPage();
    auto switcher = openSwitcher();
    analytics->clear();

    // Erasing the only card closes its tab and opens a new tab in its place.
    clickErase(gridOf(switcher), 0);

    EXPECT_THAT(analytics->eventNames(), ElementsAre("closed_tab", "new_tab"));
    // The last page is stored as an empty string rather than removed, and the in-memory history
    // object is cleared too.
    EXPECT_EQ(settings.userDefaults.stringForKey(settings.lastPageKey), std::optional<std::string>(""));
    EXPECT_FALSE(settings.lastHistoryObject.has_value());
    EXPECT_TRUE(host().presentedViewControllers().empty());
    auto fresh = rootPage();
    ASSERT_NE(fresh, only);
    EXPECT_TRUE(fresh->isNewTab);
    // The new tab fades in over the same 0.2 seconds used when selecting a card.
    EXPECT_DOUBLE_EQ(host().rootTransition().duration, 0.2);
    ASSERT_TRUE(waitForStartPage(fresh));
    ASSERT_EQ(tabs().size(), 1u);
    EXPECT_EQ(tabs()[0].controller, fresh);
}

}  // namespace
}  // namespace quorvilander
