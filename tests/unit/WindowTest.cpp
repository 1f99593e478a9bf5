/*
 * Drives a FakeWindow through root changes, presenting, dismissing and transitions, and checks the
 * order of lifecycle calls. The window and every JournalingScreen append strings to one shared
 * journal, which take() drains, so each expectation sees only the steps since the previous take().
 * Screens log "name.event" and the window logs its own actions such as "showRoot" or "title".
 * Delayed work lands on a ManualMainQueue, so the test moves time forward itself and can check the
 * exact moment a transition background is removed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/FakeWindow.h"
#include "support/Fakes.h"
#include "ui/MainNavigationController.h"
#include "ui/Window.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using testing::FakeWindow;
using testing::JournalingScreen;

class WindowLifecycle : public ::testing::Test {
protected:
    // Every screen writes into the fixture's journal, so its calls interleave with the window's in
    // one ordered list.
    std::shared_ptr<JournalingScreen> screen(const std::string& name)
    {
        return std::make_shared<JournalingScreen>(name, journal);
    }
    // What happened since the last call.
    std::vector<std::string> take()
    {
        // The journal is left valid but unspecified after the move; clear() makes it empty for the
        // next steps.
        auto taken = std::move(*journal);
        journal->clear();
        return taken;
    }

    // Declared before the window so it is built first and destroyed last. The window schedules
    // onto it without being handed it, as WindowBackground below shows.
    testing::ManualMainQueue queue;
    std::shared_ptr<testing::Journal> journal = std::make_shared<testing::Journal>();
    FakeWindow window{journal};
};

// Until the window is visible, a root only loads and is shown. Appearance calls wait for
// makeKeyAndVisible, and a second call adds nothing.
TEST_F(WindowLifecycle, ARootSetBeforeTheWindowShowsAppearsOnlyWithTheWindow)
{
    window.setRootViewController(screen("page"));
    EXPECT_THAT(take(), ElementsAre("page.didLoad", "showRoot page", "title Quorvilander"));
    window.makeKeyAndVisible();
    EXPECT_THAT(take(), ElementsAre("page.willAppear", "title Quorvilander", "showWindow", "page.didAppear"));
    window.makeKeyAndVisible();
    EXPECT_TRUE(take().empty());
}

// The outgoing root hears willDisappear before the new root loads; the new root's didAppear comes
// after it is shown and titled.
TEST_F(WindowLifecycle, ReplacingTheVisibleRootTellsBothScreensAroundTheSwap)
{
    window.setRootViewController(screen("tutorial"));
    window.makeKeyAndVisible();
    take();
    window.setRootViewController(screen("page"));
    EXPECT_THAT(take(), ElementsAre("tutorial.willDisappear", "page.didLoad", "page.willAppear", "showRoot page",
                                    "title Quorvilander", "page.didAppear"));
}

// Presenting calls willDisappear on the root, while the root stays in place underneath.
TEST_F(WindowLifecycle, PresentingAndDismissingCoverAndUncoverTheRoot)
{
    window.setRootViewController(screen("page"));
    window.makeKeyAndVisible();
    take();
    auto settings = screen("settings");
    window.present(MainNavigationController::create(settings), true);
    EXPECT_THAT(take(), ElementsAre("page.willDisappear", "settings.didLoad", "settings.willAppear",
                                    "showPresented container(settings)", "settings.didAppear"));

    // holdHiding keeps the hide animation open until finishHiding, which shows that didAppear and
    // the completion wait for the end of the animation.
    window.holdHiding = true;
    bool completed = false;
    window.dismissPresented(true, [&] { completed = true; });
    EXPECT_THAT(take(), ElementsAre("settings.willDisappear", "page.willAppear", "hidePresented container(settings)"));
    EXPECT_FALSE(completed);
    window.finishHiding();
    EXPECT_THAT(take(), ElementsAre("page.didAppear"));
    EXPECT_TRUE(completed);
    EXPECT_TRUE(window.presentedViewControllers().empty());
}

// With nothing presented, the completion still runs at once and nothing is journalled.
TEST_F(WindowLifecycle, DismissingWithNothingPresentedOnlyCompletes)
{
    bool completed = false;
    window.dismissPresented(true, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(take().empty());
}

// Push and pop inside a presented container give the covered screen willDisappear and willAppear,
// with no journalled show step from the window.
TEST_F(WindowLifecycle, PushAndPopInAPresentedContainer)
{
    window.setRootViewController(screen("page"));
    window.makeKeyAndVisible();
    auto container = MainNavigationController::create(screen("settings"));
    window.present(container, false);
    take();
    container->pushViewController(screen("history"), true);
    EXPECT_THAT(take(), ElementsAre("settings.willDisappear", "history.didLoad", "history.willAppear", "history.didAppear"));
    container->popViewController(true);
    EXPECT_THAT(take(), ElementsAre("history.willDisappear", "settings.willAppear", "settings.didAppear"));
    container->popViewController(true);
    // The container's root stays put, so a pop with one screen left does nothing.
    EXPECT_TRUE(take().empty()) << "the container's root is never popped";
    EXPECT_EQ(container->viewControllers().size(), 1u);
}

// While a modal screen covers it, a new root gets only didLoad and is shown; its appearance calls
// come when the modal is dismissed.
TEST_F(WindowLifecycle, ARootReplacedUnderAModalScreenGetsNoAppearanceCalls)
{
    window.setRootViewController(screen("first"));
    window.makeKeyAndVisible();
    window.present(screen("switcher"), false);
    take();
    window.setRootViewController(screen("second"));
    EXPECT_THAT(take(), ElementsAre("second.didLoad", "showRoot second", "title Quorvilander"));
    window.dismissPresented(false);
    EXPECT_THAT(take(), ElementsAre("switcher.willDisappear", "second.willAppear", "hidePresented switcher",
                                    "second.didAppear"));
}

// The window title follows only the root screen; an empty root title falls back to "Quorvilander".
TEST_F(WindowLifecycle, TheWindowTitleFollowsTheRootScreenOnly)
{
    auto page = screen("page");
    window.setRootViewController(page);
    window.makeKeyAndVisible();
    take();
    page->setTitle("Example Domain");
    EXPECT_EQ(window.title(), "Example Domain");
    auto modal = screen("settings");
    window.present(modal, false);
    take();
    modal->setTitle("Settings");
    page->setTitle("");
    // The modal's "Settings" leaves no entry; only the root's empty title, replaced by the
    // fallback, is journalled.
    EXPECT_THAT(take(), ElementsAre("title Quorvilander"));
    page->setTitle("");
    EXPECT_TRUE(take().empty()) << "an unchanged title is not shown again";
}

TEST_F(WindowLifecycle, ChangingTheRootPassesTheOptionsAndMakesTheWindowVisible)
{
    window.setRootViewController(screen("first"));
    take();
    // The two-argument options leave duration at 0.2 and set no background, so no removal is
    // scheduled. Changing the root also makes the hidden window visible.
    window.changeRootViewController(screen("second"), TransitionOptions(TransitionOptions::Direction::fade,
                                                                        TransitionOptions::Curve::easeIn));
    EXPECT_THAT(take(), ElementsAre("second.didLoad", "showRoot second transition", "title Quorvilander",
                                    "second.willAppear", "title Quorvilander", "showWindow", "second.didAppear"));
    ASSERT_TRUE(window.lastTransition.has_value());
    EXPECT_EQ(window.lastTransition->direction, TransitionOptions::Direction::fade);
    EXPECT_EQ(window.lastTransition->style, TransitionOptions::Curve::easeIn);
    EXPECT_DOUBLE_EQ(window.lastTransition->duration, 0.2);
    EXPECT_EQ(window.transitionBackgroundCount(), 0u);
    EXPECT_EQ(queue.pendingDelayed(), 0u);
}

// lifetimeMilliseconds is 1000 plus the duration in ms, with a negative duration counting as zero:
// 0.2 gives 1200 and -1.0 gives 1000.
struct BackgroundLifetimeCase {
    double duration;
    int lifetimeMilliseconds;
};

class TransitionBackgroundLifetime : public WindowLifecycle,
                                     public ::testing::WithParamInterface<BackgroundLifetimeCase> {};

TEST_P(TransitionBackgroundLifetime, TheBackgroundStaysOneSecondPlusTheDuration)
{
    const auto [duration, lifetime] = GetParam();
    window.setRootViewController(screen("first"));
    window.makeKeyAndVisible();
    take();
    window.changeRootViewController(
        screen("second"), TransitionOptions(duration, TransitionOptions::Direction::toLeft, TransitionOptions::Curve::linear,
                                            TransitionSolidColor{{0, 0, 0, 1}}));
    // The number after "background+" is the background's index.
    EXPECT_EQ(take().front(), "background+ 0") << "the background is behind the window before the swap";
    EXPECT_EQ(window.transitionBackgroundCount(), 1u);
    // One millisecond before the lifetime ends the background is still there; the next millisecond
    // removes it. With 0.2 the limit is 1199 ms against 1200 ms.
    queue.advance(std::chrono::milliseconds(lifetime - 1));
    EXPECT_EQ(window.transitionBackgroundCount(), 1u);
    EXPECT_TRUE(take().empty());
    queue.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(window.transitionBackgroundCount(), 0u);
    EXPECT_THAT(take(), ElementsAre("background- 0"));
}

INSTANTIATE_TEST_SUITE_P(Durations, TransitionBackgroundLifetime,
                         ::testing::Values(BackgroundLifetimeCase{0.2, 1200}, BackgroundLifetimeCase{0.5, 1500},
                                           BackgroundLifetimeCase{0.0, 1000}, BackgroundLifetimeCase{-1.0, 1000}));

// Backgrounds are added at t=0 with 0.5 s (gone at 1500 ms) and at t=1000 with 0.2 s (gone at 2200
// ms). Each removal keeps to its own deadline.
TEST_F(WindowLifecycle, OverlappingBackgroundsAreRemovedEachOnItsOwnTime)
{
    auto custom = screen("backdrop");
    window.setRootViewController(screen("first"));
    window.makeKeyAndVisible();
    window.changeRootViewController(screen("second"), TransitionOptions(0.5, TransitionOptions::Direction::fade,
                                                                        TransitionOptions::Curve::linear,
                                                                        TransitionCustomView{custom}));
    queue.advance(std::chrono::milliseconds(1000));
    window.changeRootViewController(screen("third"), TransitionOptions(0.2, TransitionOptions::Direction::fade,
                                                                       TransitionOptions::Curve::linear,
                                                                       TransitionSolidColor{{1, 1, 1, 1}}));
    EXPECT_EQ(window.transitionBackgroundCount(), 2u);
    take();
    queue.advance(std::chrono::milliseconds(500));
    // Removing a custom-view background gives the view willDisappear, and the second background
    // keeps index 1 after index 0 is gone.
    EXPECT_THAT(take(), ElementsAre("backdrop.willDisappear", "background- 0"));
    queue.advance(std::chrono::milliseconds(700));
    EXPECT_THAT(take(), ElementsAre("background- 1"));
    // A count of one means only the test still holds the view.
    EXPECT_EQ(custom.use_count(), 1) << "the window let go of the custom view";
}

TEST_F(WindowLifecycle, ACustomBackgroundViewIsLoadedAndShown)
{
    auto custom = screen("backdrop");
    window.changeRootViewController(screen("page"), TransitionOptions(0.2, TransitionOptions::Direction::toTop,
                                                                      TransitionOptions::Curve::easeOut,
                                                                      TransitionCustomView{custom}));
    // The custom background view loads and starts to appear before it is added, and gets didAppear
    // right after, ahead of the new root's own steps.
    auto steps = take();
    ASSERT_GE(steps.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(steps.begin(), steps.begin() + 4),
                ElementsAre("backdrop.didLoad", "backdrop.willAppear", "background+ 0", "backdrop.didAppear"));
}

// A removal scheduled by a window that is then destroyed runs later without effect and leaves the
// queue empty. The window here has no journal and a null root.
TEST(WindowBackground, ARemovalDueAfterTheWindowIsGoneDoesNothing)
{
    testing::ManualMainQueue queue;
    {
        FakeWindow window;
        window.changeRootViewController(nullptr, TransitionOptions(0.2, TransitionOptions::Direction::fade,
                                                                   TransitionOptions::Curve::linear,
                                                                   TransitionSolidColor{}));
        EXPECT_EQ(queue.pendingDelayed(), 1u);
    }
    queue.advance(std::chrono::seconds(2));
    EXPECT_EQ(queue.pendingDelayed(), 0u);
}

}  // namespace
}  // namespace quorvilander
