/*
 * Checks how the open-tabs registry follows pages built by the PageTest fixture: which pages join
 * it, where they join, and what closing a tab by position lets go of. Each test builds pages
 * through makePage or makeShownPage. It then reads the registry order through tabOrder, and reads
 * the fake web views' observer counts to see which pages still observe progress.
 */
#include <gmock/gmock.h>

#include "PageTestFixture.h"

namespace quorvilander {
namespace {

using testing::PageTest;

class OpenTabs : public PageTest {
protected:
    // Copies the raw controller pointers of tabs.currentTabs in registry order, so ElementsAre can
    // compare them with the pages' own controllers; index 0 is the newest tab.
    std::vector<WebContentViewController*> tabOrder() const
    {
        std::vector<WebContentViewController*> order;
        for (const auto& tab : tabs.currentTabs)
            order.push_back(tab.controller.get());
        return order;
    }
};

TEST_F(OpenTabs, PagesJoinAtTheFrontOnceWhenTheirViewsLoad)
{
    auto first = makeShownPage();
    EXPECT_THAT(tabOrder(), ::testing::ElementsAre(first.controller.get()));

    auto second = makeShownPage();
    auto third = makeShownPage();
    // Bringing an open tab back to the screen does not add it again.
    first.controller->viewWillDisappear();
    // Loading and appearing a second time must leave the first page's single entry where it was,
    // at the back.
    first.controller->loadViewIfNeeded();
    first.controller->viewWillAppear();

    // Newest first: the third page joined last and so sits at index 0.
    EXPECT_THAT(tabOrder(), ::testing::ElementsAre(third.controller.get(), second.controller.get(), first.controller.get()));
}

TEST_F(OpenTabs, ClosingATabStopsItsProgressObservationAndKeepsTheOthersInOrder)
{
    auto first = makeShownPage();
    auto second = makeShownPage();
    auto third = makeShownPage();
    // Only a weak handle and a copy of the web view are kept before the test drops its own
    // reference, so the registry entry is the last owner of the third page.
    std::weak_ptr<WebContentViewController> closed = third.controller;
    auto closedWebView = third.webView;
    third.controller.reset();

    // Index 0 is the newest page, so this closes the third one.
    tabs.closeTab(0);

    EXPECT_THAT(tabOrder(), ::testing::ElementsAre(second.controller.get(), first.controller.get()));
    // The registry held the last reference: the page is gone, and its web view reports to no one.
    EXPECT_TRUE(closed.expired());
    EXPECT_EQ(closedWebView->progressObserverCount(), 0u);
    EXPECT_EQ(closedWebView->titleObserverCount(), 0u);
    EXPECT_EQ(second.webView->progressObserverCount(), 1u);
    EXPECT_EQ(first.webView->progressObserverCount(), 1u);
}

TEST_F(OpenTabs, ClosingAPageStillOnScreenEmptiesItsObservationButKeepsThePage)
{
    auto onScreen = makeShownPage();
    auto older = makeShownPage();

    // The registry holds older at index 0 and onScreen at index 1, so this closes the page the
    // test still owns and shows.
    tabs.closeTab(1);

    EXPECT_THAT(tabOrder(), ::testing::ElementsAre(older.controller.get()));
    // The observation pointer is cleared on close, even though the controller itself lives on
    // through the test's reference.
    EXPECT_EQ(onScreen.controller->observation, nullptr);
    EXPECT_EQ(onScreen.webView->progressObserverCount(), 0u);
    // Progress that still arrives changes nothing on the page.
    onScreen.view->calls.clear();
    onScreen.webView->reportProgress(0.7);
    EXPECT_TRUE(onScreen.view->calls.empty());
}

TEST_F(OpenTabs, APageClosedBeforeItsFirstCommitHasNoObservationToStop)
{
    auto page = makePage();
    page.controller->loadViewIfNeeded();
    // makePage never commits a load, so there is no observation yet; the assert guards this
    // precondition for the close below.
    ASSERT_EQ(page.controller->observation, nullptr);

    // Loading the view alone was enough to put the page at index 0.
    tabs.closeTab(0);

    EXPECT_TRUE(tabs.currentTabs.empty());
}

}  // namespace
}  // namespace quorvilander
