#include <gmock/gmock.h>

#include "PageTestFixture.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using std::chrono::seconds;
using testing::PageTest;

// Tabs opened and switched the way the window does it: the page on screen leaves it (and counts as
// used until then) before the next one comes.
class TabUnloading : public PageTest {
protected:
    TabUnloading()
    {
        tabs.clock = clock;
        tabs.unloadRule.liveTabs = 2;
    }

    Page open(const std::string& url)
    {
        hideShown();
        Page page = makePage();
        page.controller->loadViewIfNeeded();
        page.controller->viewWillAppear();
        shown_ = page.controller;
        page.webView->commit(url);
        page.webView->changeTitle("Title of " + url);
        page.webView->reportProgress(1.0);
        page.webView->finish();
        clock->advance(seconds(5));
        return page;
    }

    void show(const Page& page)
    {
        hideShown();
        page.controller->viewWillAppear();
        shown_ = page.controller;
    }

    void hideShown()
    {
        if (shown_)
            shown_->viewWillDisappear();
    }

    std::shared_ptr<WebContentViewController> shown_;
};

TEST_F(TabUnloading, TabsPastTheBudgetUnloadLeastRecentlyUsedFirstAndKeepWhatTheyShowed)
{
    auto first = open("https://one.test/");
    first.view->nextSnapshot = std::make_shared<testing::FakeImage>(360, 640);
    auto second = open("https://two.test/");
    auto third = open("https://three.test/");
    mainQueue.drain();

    // Only the least recently used is asked about its form, and nothing goes before the answer.
    EXPECT_EQ(first.webView->formQuestions.size(), 1u);
    EXPECT_TRUE(second.webView->formQuestions.empty());
    EXPECT_TRUE(third.webView->formQuestions.empty());
    EXPECT_FALSE(first.webView->unloaded);

    first.webView->answerFormQuestions(FilledForm{});

    EXPECT_TRUE(first.webView->unloaded);
    EXPECT_EQ(first.view->embeddedWebView, nullptr);
    EXPECT_EQ(first.view->calls.back(), "removeWebView");
    EXPECT_FALSE(second.webView->unloaded);
    // The card keeps the picture taken when the page left the screen, and its title.
    ASSERT_NE(first.controller->cachedSnapshot, nullptr);
    EXPECT_EQ(first.controller->cachedSnapshot->pixelWidth(), 360);
    EXPECT_EQ(first.controller->currentTitle, "Title of https://one.test/");
    EXPECT_EQ(tabs.currentTabs.size(), 3u);
}

TEST_F(TabUnloading, ShowingAnUnloadedTabLoadsItAgainInPlaceWithoutANewVisit)
{
    auto first = open("https://one.test/");
    auto second = open("https://two.test/");
    auto third = open("https://three.test/");
    mainQueue.drain();
    first.webView->answerFormQuestions(FilledForm{});
    ASSERT_TRUE(first.webView->unloaded);
    const auto visits = settings.historyObjects();

    show(first);

    EXPECT_FALSE(first.webView->unloaded);
    EXPECT_EQ(first.webView->restoreCount, 1);
    EXPECT_EQ(first.view->embeddedWebView, first.webView.get());
    // The engine loads the entry again: the title comes anew, and it is no new visit.
    first.webView->commit("https://one.test/");
    first.webView->changeTitle("Title of https://one.test/");
    first.webView->reportProgress(1.0);
    first.webView->finish();
    EXPECT_EQ(settings.historyObjects(), visits);
    // A page the user goes on to is one.
    first.webView->commit("https://one.test/next");
    first.webView->changeTitle("Next");
    first.webView->reportProgress(1.0);
    EXPECT_EQ(settings.historyObjects().size(), visits.size() + 1);

    // Now the second is the least recently used.
    mainQueue.drain();
    EXPECT_EQ(second.webView->formQuestions.size(), 1u);
    EXPECT_TRUE(third.webView->formQuestions.empty());
}

TEST_F(TabUnloading, AFilledFormKeepsItsPageForAMinuteThenGoesWithItsValues)
{
    auto first = open("https://form.test/");
    open("https://two.test/");
    open("https://three.test/");
    mainQueue.drain();
    const FilledForm filled{FilledForm::Kind::keepable, R"({"fields":[{"index":0,"value":"draft"}],"editable":[]})"};

    first.webView->answerFormQuestions(filled);
    EXPECT_FALSE(first.webView->unloaded);

    // The first left the screen 10 s ago: at 59 s past it, it is not even asked again.
    clock->advance(seconds(49));
    mainQueue.advance(std::chrono::milliseconds(49'000));
    EXPECT_TRUE(first.webView->formQuestions.empty());
    EXPECT_FALSE(first.webView->unloaded);

    clock->advance(seconds(1));
    mainQueue.advance(std::chrono::milliseconds(1'000));
    ASSERT_EQ(first.webView->formQuestions.size(), 1u);
    first.webView->answerFormQuestions(filled);

    EXPECT_TRUE(first.webView->unloaded);
    ASSERT_TRUE(first.webView->keptForm);
    EXPECT_EQ(first.webView->keptForm->values, filled.values);
}

TEST_F(TabUnloading, APageWhoseFilledValuesCannotBeKeptStaysLoaded)
{
    auto first = open("https://upload.test/");
    open("https://two.test/");
    open("https://three.test/");
    mainQueue.drain();

    first.webView->answerFormQuestions(FilledForm{FilledForm::Kind::notKeepable, {}});
    clock->advance(seconds(3600));
    mainQueue.advance(std::chrono::milliseconds(3'600'000));

    EXPECT_FALSE(first.webView->unloaded);
    EXPECT_EQ(mainQueue.pendingDelayed(), 0u);
}

TEST_F(TabUnloading, AnAnswerThatComesLateDecidesOnTheTabsAsTheyAreThen)
{
    auto first = open("https://one.test/");
    auto second = open("https://two.test/");
    auto third = open("https://three.test/");
    mainQueue.drain();

    // Back on screen before the page answered: it stays.
    show(first);
    first.webView->answerFormQuestions(FilledForm{});
    EXPECT_FALSE(first.webView->unloaded);

    // Closed before it answered: nothing happens to it, or to the others.
    mainQueue.drain();
    ASSERT_EQ(second.webView->formQuestions.size(), 1u);
    tabs.closeTab(1);
    second.webView->answerFormQuestions(FilledForm{});
    EXPECT_FALSE(second.webView->unloaded);
    EXPECT_FALSE(third.webView->unloaded);
}

TEST_F(TabUnloading, ThePageOnScreenIsNeverUnloaded)
{
    auto page = open("https://one.test/");
    page.controller->unloadPage(FilledForm{});
    EXPECT_FALSE(page.webView->unloaded);
    EXPECT_THAT(page.view->calls, ::testing::Not(::testing::Contains("removeWebView")));
}

}  // namespace
}  // namespace quorvilander
