#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "analytics/QuorvilanderAnalytics.h"
#include "screens/TutorialViewController.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/FakeWindow.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what the controller shows; `scroll` and `tapClose` act like the user.
class FakeTutorialView final : public TutorialView {
public:
    struct PageControl {
        int current = 0;
        int count = 0;
        friend bool operator==(const PageControl&, const PageControl&) = default;
    };
    struct Dissolve {
        int page = 0;
        std::string image;
        std::chrono::milliseconds duration{};
        friend bool operator==(const Dissolve&, const Dissolve&) = default;
        friend void PrintTo(const Dissolve& d, std::ostream* out)
        {
            *out << "page " << d.page << " " << d.image << " " << d.duration.count() << "ms";
        }
    };

    bool addPage(const std::string& layoutName) override
    {
        if (missingLayouts.contains(layoutName))
            return false;
        pages.push_back(layoutName);
        return true;
    }
    void setPageControl(int current, int numberOfPages) override { pageControl = PageControl{current, numberOfPages}; }
    IconLayout iconLayout() const override { return layoutIcon; }
    void setIconLayout(const IconLayout& layout) override { icon = layout; }
    void setIconHidden(bool hidden) override { iconHidden = hidden; }
    void setCloseButtonHidden(bool hidden) override { closeHidden = hidden; }
    void crossDissolveImage(int pageIndex, const std::string& imageName, std::chrono::milliseconds duration) override
    {
        dissolves.push_back({pageIndex, imageName, duration});
    }

    // Like the GTK view: a copy of the callback runs, so the view may go away while it does.
    void scroll(double offsetX, double width)
    {
        if (auto action = onScroll)
            action(offsetX, width);
    }
    void tapClose()
    {
        if (auto action = onCloseTapped)
            action();
    }
    void pressEscape()
    {
        if (auto action = onCancelTapped)
            action();
    }

    std::set<std::string> missingLayouts;
    IconLayout layoutIcon{16, 40};

    std::vector<std::string> pages;
    std::optional<PageControl> pageControl;
    std::optional<IconLayout> icon;
    std::optional<bool> iconHidden;
    std::optional<bool> closeHidden;
    std::vector<Dissolve> dissolves;
};

class RecordingDelegate final : public TutorialViewControllerDelegate {
public:
    std::function<void()> whenCalled;
    int calls = 0;
    void tutorialDidFinish() override
    {
        ++calls;
        if (whenCalled)
            whenCalled();
    }
};

class Tutorial : public ::testing::Test {
protected:
    void SetUp() override { QuorvilanderAnalytics::setClient(client); }
    void TearDown() override { QuorvilanderAnalytics::setClient(nullptr); }

    // A controller on a fresh fake view; `view` points at that view.
    std::shared_ptr<TutorialViewController> makeTutorial(std::set<std::string> missingLayouts = {})
    {
        auto fake = std::make_unique<FakeTutorialView>();
        fake->missingLayouts = std::move(missingLayouts);
        view = fake.get();
        return std::make_shared<TutorialViewController>(std::move(fake));
    }

    std::shared_ptr<TutorialViewController> loadedTutorial()
    {
        auto tutorial = makeTutorial();
        tutorial->loadViewIfNeeded();
        return tutorial;
    }

    bool sawTutorial() const { return store.boolForKey("SAW_TUTORIAL"); }

    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    testing::ManualMainQueue queue;
    std::shared_ptr<testing::RecordingAnalyticsClient> client = std::make_shared<testing::RecordingAnalyticsClient>();
    FakeTutorialView* view = nullptr;
};

TEST_F(Tutorial, LoadingRaisesStartedAndLaysOutTheFourPagesWithTheIconHidden)
{
    auto tutorial = loadedTutorial();

    EXPECT_THAT(client->eventNames(), ElementsAre("started_tutorial"));
    EXPECT_THAT(view->pages, ElementsAre("Tutorial1", "Tutorial2", "Tutorial3", "Tutorial4"));
    EXPECT_EQ(tutorial->tutorials, view->pages);
    EXPECT_EQ(view->pageControl, (FakeTutorialView::PageControl{0, 4}));
    EXPECT_EQ(view->iconHidden, true);
    // The close button keeps the layout's state until the first scroll.
    EXPECT_FALSE(view->closeHidden.has_value());
    EXPECT_TRUE(view->dissolves.empty()) << "the pictures start changing only when the screen appears";
}

TEST_F(Tutorial, APageWhoseLayoutDoesNotLoadIsLeftOutOfThePagesAndDots)
{
    auto tutorial = makeTutorial({"Tutorial3"});
    tutorial->loadViewIfNeeded();

    EXPECT_THAT(tutorial->tutorials, ElementsAre("Tutorial1", "Tutorial2", "Tutorial4"));
    EXPECT_EQ(view->pageControl, (FakeTutorialView::PageControl{0, 3}));
}

struct ScrollCase {
    const char* name;
    double offsetInPages;
    int page;
    double fraction;
    bool closeShown;
};

void PrintTo(const ScrollCase& scrollCase, std::ostream* out) { *out << scrollCase.name; }

class TutorialScroll : public Tutorial, public ::testing::WithParamInterface<std::tuple<ScrollCase, double>> {};

TEST_P(TutorialScroll, OffsetSetsTheDotsTheIconAndTheCloseButton)
{
    const auto& [expected, width] = GetParam();
    auto tutorial = loadedTutorial();

    view->scroll(expected.offsetInPages * width, width);

    EXPECT_EQ(view->pageControl, (FakeTutorialView::PageControl{expected.page, 4}));
    EXPECT_EQ(view->closeHidden, !expected.closeShown);
    // The icon goes from the layout's 16 / 40 towards 50 / 56 as the fraction grows.
    ASSERT_TRUE(view->icon.has_value());
    EXPECT_NEAR(view->icon->leading, 16 + 34 * expected.fraction, 1e-9);
    EXPECT_NEAR(view->icon->height, 40 + 16 * expected.fraction, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, TutorialScroll,
    ::testing::Combine(::testing::Values(ScrollCase{"FirstPage", 0, 0, 0, false},
                                         ScrollCase{"JustBeforeHalfway", 0.49, 0, 0.1617, false},
                                         ScrollCase{"Halfway", 0.5, 1, 0.165, false},
                                         ScrollCase{"SecondPage", 1, 1, 0.33, false},
                                         ScrollCase{"ThirdPage", 2, 2, 0.66, false},
                                         ScrollCase{"LastPageNotYetPastThreshold", 2.7, 3, 0.891, false},
                                         ScrollCase{"JustPastThreshold", 2.75, 3, 0.9075, true},
                                         ScrollCase{"LastPage", 3, 3, 0.99, true}),
                       ::testing::Values(360.0, 1280.0)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "Width" +
               std::to_string(static_cast<int>(std::get<1>(info.param)));
    });

TEST_F(Tutorial, ScrollingBackFromTheLastPageHidesTheCloseButtonAgain)
{
    auto tutorial = loadedTutorial();
    view->scroll(3 * 360, 360);
    ASSERT_EQ(view->closeHidden, false);
    view->scroll(2.5 * 360, 360);
    EXPECT_EQ(view->closeHidden, true);
    EXPECT_EQ(view->pageControl, (FakeTutorialView::PageControl{3, 4}));
}

TEST_F(Tutorial, IconStopsAtItsTargetWhenScrolledBeyondTheAnimation)
{
    auto tutorial = loadedTutorial();
    view->scroll(3.5 * 360, 360);
    EXPECT_EQ(view->icon, (IconLayout{50, 56}));
}

TEST_F(Tutorial, AScrollBeforeTheFirstLayoutChangesNothing)
{
    auto tutorial = loadedTutorial();
    view->pageControl.reset();

    view->scroll(720, 0);
    EXPECT_FALSE(view->pageControl.has_value());
    EXPECT_FALSE(view->icon.has_value());
    EXPECT_FALSE(view->closeHidden.has_value());

    view->scroll(720, 360);
    EXPECT_EQ(view->pageControl, (FakeTutorialView::PageControl{2, 4}));
}

using Dissolve = FakeTutorialView::Dissolve;

// The pictures' names in swap order, both pages per swap, from the far pictures of appearance.
std::vector<Dissolve> alternatingDissolves(int swaps)
{
    std::vector<Dissolve> dissolves;
    for (int swap = 0; swap < swaps; ++swap) {
        const bool far = swap % 2 == 0;
        dissolves.push_back({1, far ? "sliderFar" : "sliderNear", 500ms});
        dissolves.push_back({2, far ? "faceTutorialFar" : "faceTutorialNear", 500ms});
    }
    return dissolves;
}

TEST_F(Tutorial, PicturesTurnFarAtAppearanceAndRestWhileNoDemonstrationPageIsInView)
{
    auto tutorial = loadedTutorial();
    tutorial->viewDidAppear();
    EXPECT_EQ(view->dissolves, alternatingDissolves(1));
    EXPECT_EQ(queue.pendingDelayed(), 0u) << "nothing may be armed on the first page";

    queue.advance(10s);
    view->scroll(3 * 360, 360);  // the last page has no picture either
    queue.advance(10s);
    EXPECT_EQ(view->dissolves, alternatingDissolves(1));
}

TEST_F(Tutorial, EachArrivalOnADemonstrationPageShowsTwoRoundsThenThePicturesRest)
{
    auto tutorial = loadedTutorial();
    tutorial->viewDidAppear();
    view->scroll(360, 360);

    queue.advance(1499ms);
    EXPECT_EQ(view->dissolves, alternatingDissolves(1));
    queue.advance(1ms);
    EXPECT_EQ(view->dissolves, alternatingDissolves(2));
    for (int swap = 0; swap < 3; ++swap)
        queue.advance(1500ms);
    EXPECT_EQ(view->dissolves, alternatingDissolves(5)) << "four swaps per visit, ending on the far pictures";
    EXPECT_EQ(queue.pendingDelayed(), 0u) << "resting pictures arm no timer";

    // The next page is a demonstration page too: a new visit, on one timer.
    view->scroll(720, 360);
    view->scroll(700, 360);
    EXPECT_EQ(queue.pendingDelayed(), 1u);
    for (int swap = 0; swap < 6; ++swap)
        queue.advance(1500ms);
    EXPECT_EQ(view->dissolves, alternatingDissolves(9));
}

TEST_F(Tutorial, LeavingTheDemonstrationPagesStopsTheSwapsAndComingBackStartsThemAgain)
{
    auto tutorial = loadedTutorial();
    tutorial->viewDidAppear();
    view->scroll(360, 360);
    queue.advance(1500ms);
    view->scroll(0, 360);
    queue.advance(1500ms);
    queue.advance(1500ms);
    EXPECT_EQ(view->dissolves, alternatingDissolves(2));
    EXPECT_EQ(queue.pendingDelayed(), 0u);

    view->scroll(360, 360);
    queue.advance(1500ms);
    EXPECT_EQ(view->dissolves, alternatingDissolves(3));
}

TEST_F(Tutorial, ASecondAppearanceDoesNotStartASecondCycle)
{
    auto tutorial = loadedTutorial();
    tutorial->viewDidAppear();
    view->scroll(360, 360);
    tutorial->viewWillDisappear();
    tutorial->viewDidAppear();
    EXPECT_EQ(view->dissolves.size(), 2u);
    EXPECT_EQ(queue.pendingDelayed(), 1u);

    queue.advance(1500ms);
    EXPECT_EQ(view->dissolves.size(), 4u);
    EXPECT_EQ(queue.pendingDelayed(), 1u);
}

TEST_F(Tutorial, APageInViewBeforeAppearanceStartsItsVisitAtAppearance)
{
    auto tutorial = loadedTutorial();
    view->scroll(720, 360);
    EXPECT_EQ(queue.pendingDelayed(), 0u);
    tutorial->viewDidAppear();
    queue.advance(1500ms);
    EXPECT_EQ(view->dissolves, alternatingDissolves(2));
}

TEST_F(Tutorial, CycleStopsOnceTheScreenIsGone)
{
    auto tutorial = loadedTutorial();
    tutorial->viewDidAppear();
    view->scroll(360, 360);
    std::weak_ptr<TutorialViewController> weak = tutorial;
    tutorial.reset();
    EXPECT_TRUE(weak.expired()) << "the pending swap must not keep the screen alive";

    queue.advance(1500ms);
    queue.advance(1500ms);
    EXPECT_EQ(queue.pendingDelayed(), 0u);
}

TEST_F(Tutorial, CloseRaisesFinishedThenStoresSeenThenTellsTheDelegate)
{
    auto tutorial = loadedTutorial();
    auto delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::string> eventsAtCall;
    bool sawAtCall = false;
    delegate->whenCalled = [&] {
        eventsAtCall = client->eventNames();
        sawAtCall = sawTutorial();
    };
    tutorial->delegate = delegate;

    view->tapClose();

    EXPECT_EQ(delegate->calls, 1);
    EXPECT_THAT(eventsAtCall, ElementsAre("started_tutorial", "finished_tutorial"));
    EXPECT_TRUE(sawAtCall);
    EXPECT_THAT(client->eventNames(), ElementsAre("started_tutorial", "finished_tutorial"));
}

TEST_F(Tutorial, CloseWithoutADelegateStillRaisesTheEventAndStoresSeen)
{
    auto tutorial = loadedTutorial();
    {
        auto departed = std::make_shared<RecordingDelegate>();
        tutorial->delegate = departed;
    }

    view->tapClose();

    EXPECT_TRUE(sawTutorial());
    EXPECT_THAT(client->eventNames(), ElementsAre("started_tutorial", "finished_tutorial"));
}

TEST_F(Tutorial, WithUsageDataOffTheSameHappensWithoutEvents)
{
    store.setBool("SEND_USAGE_DATA", false);
    auto tutorial = loadedTutorial();
    auto delegate = std::make_shared<RecordingDelegate>();
    tutorial->delegate = delegate;

    view->tapClose();

    EXPECT_TRUE(client->events().empty());
    EXPECT_TRUE(sawTutorial());
    EXPECT_EQ(delegate->calls, 1);
}

TEST_F(Tutorial, ADelegateMayDropTheScreenWhileItIsBeingClosed)
{
    // The scene answers by replacing its root, which releases the tutorial during the call.
    auto tutorial = loadedTutorial();
    std::weak_ptr<TutorialViewController> weak = tutorial;
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->whenCalled = [&] { tutorial.reset(); };
    tutorial->delegate = delegate;

    view->tapClose();

    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(sawTutorial());
}

// A first run: the launch holds usage data back until the privacy words have been on screen.
TEST_F(Tutorial, OnAFirstRunEventsWaitForThePrivacyPageAndAreSentFromThere)
{
    QuorvilanderAnalytics::holdUntilPrivacyNoticeSeen();
    auto tutorial = loadedTutorial();
    view->scroll(1 * 360, 360);
    view->scroll(2 * 360, 360);
    EXPECT_THAT(client->events(), IsEmpty()) << "sent before the privacy words were on screen";

    view->scroll(3 * 360, 360);
    EXPECT_THAT(client->eventNames(), ElementsAre("started_tutorial"));
    view->tapClose();
    EXPECT_THAT(client->eventNames(), ElementsAre("started_tutorial", "finished_tutorial"));
}

TEST_F(Tutorial, OnAFirstRunUsageDataTurnedOffBeforeThePrivacyPageDropsWhatWasHeld)
{
    QuorvilanderAnalytics::holdUntilPrivacyNoticeSeen();
    auto tutorial = loadedTutorial();
    store.setBool("SEND_USAGE_DATA", false);
    view->scroll(3 * 360, 360);
    view->tapClose();
    store.setBool("SEND_USAGE_DATA", true);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::newTab);

    EXPECT_THAT(client->eventNames(), ElementsAre("new_tab"));
}

TEST_F(Tutorial, ShowingItAgainRaisesStartedAgainAndClosingStoresSeenAgain)
{
    auto first = loadedTutorial();
    view->tapClose();
    first.reset();

    auto second = loadedTutorial();
    view->tapClose();

    EXPECT_THAT(client->eventNames(),
                ElementsAre("started_tutorial", "finished_tutorial", "started_tutorial", "finished_tutorial"));
    EXPECT_TRUE(sawTutorial());
}

// Escape leaves a tutorial opened over another screen; at the first run, as the window's root, it
// has nowhere to go back to. Leaving is not finishing: no event, nothing stored, no delegate call.
TEST_F(Tutorial, EscapeClosesOnlyATutorialPresentedOverAnotherScreen)
{
    testing::FakeWindow window;
    auto delegate = std::make_shared<RecordingDelegate>();

    auto first = loadedTutorial();
    first->delegate = delegate;
    window.setRootViewController(first);
    view->pressEscape();
    EXPECT_EQ(window.rootViewController(), first);

    auto below = std::make_shared<testing::JournalingScreen>("Settings", window.journal);
    window.present(below, false);
    auto again = loadedTutorial();
    again->delegate = delegate;
    FakeTutorialView* againView = view;
    window.present(again, true);
    std::weak_ptr<TutorialViewController> weak = again;
    again.reset();
    window.journal->clear();

    againView->pressEscape();

    EXPECT_THAT(*window.journal, ElementsAre("hidePresented screen"));
    EXPECT_THAT(window.presentedViewControllers(), ElementsAre(below));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(delegate->calls, 0);
    EXPECT_FALSE(sawTutorial());
    EXPECT_THAT(client->eventNames(), ElementsAre("started_tutorial", "started_tutorial"));

    // Covered by another screen, it waits until it is on top.
    auto covered = loadedTutorial();
    FakeTutorialView* coveredView = view;
    window.present(covered, false);
    window.present(std::make_shared<testing::JournalingScreen>("Alert", window.journal), false);
    coveredView->pressEscape();
    EXPECT_EQ(window.presentedViewControllers().size(), 3u);
}

}  // namespace
}  // namespace quorvilander
