/*
 * Exercises the tutorial screen that the main storyboard builds, shown in a libadwaita window, by
 * scrolling its carousel, activating its widgets and pumping the main loop with runUntil and
 * runFor until the expected state appears. SetUp installs a GLib main queue, a recording analytics
 * client and shared settings backed by an in-memory store, then makes the controller, puts its
 * view widget in the window and waits until the window has exactly the asked size. TearDown
 * releases these and resets the global hooks so each test starts afresh. The tests check the last
 * page's close button, the page dots, the cross-fading pictures and the layout at phone and
 * desktop sizes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <adwaita.h>

#include "analytics/QuorvilanderAnalytics.h"
#include "linux/screens/GtkTutorialView.h"
#include "linux/screens/TutorialScreen.h"
#include "linux/services/GLibMainQueue.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/TutorialViewController.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"
#include "ui/Storyboard.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;
using linux_host::GtkTutorialView;

// Counts tutorialDidFinish calls, so a test can check that the delegate is told exactly once.
class CountingDelegate final : public TutorialViewControllerDelegate {
public:
    void tutorialDidFinish() override { ++calls; }
    int calls = 0;
};

// The tutorial made by the storyboard, shown alone in a window the size of a phone.
class TutorialScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::requireDisplay();
        adw_init();  // the libadwaita style sheet, as the application has it
        // The queue and analytics client are installed before the controller is made, so anything
        // it posts or records from then on goes to them.
        setMainQueue(&queue);
        QuorvilanderAnalytics::setClient(client);
        // Must come before instantiateFromStoryboard, which builds the controller from
        // Storyboard::main().
        linux_host::registerTutorialScreen(Storyboard::main());

        tutorial = instantiateFromStoryboard<TutorialViewController>();
        ASSERT_TRUE(tutorial);
        // Borrowed pointer into the controller's view; it stays valid only while tutorial holds
        // the controller.
        view = dynamic_cast<GtkTutorialView*>(&tutorial->view());
        ASSERT_NE(view, nullptr);
        GtkWidget* content = linux_host::ScreenWidget::widgetFor(tutorial);
        // The widget placed in the window must be the GTK view's own widget, or the view's
        // accessors would point at widgets that are not on screen.
        ASSERT_EQ(content, view->widget());

        window = GTK_WINDOW(adw_window_new());
        gtk_window_set_default_size(window, windowWidth, windowHeight);
        adw_window_set_content(ADW_WINDOW(window), content);
        // Loading and viewWillAppear run before the window is presented; viewDidAppear is left to
        // the tests that need it.
        tutorial->loadViewIfNeeded();
        tutorial->viewWillAppear();
        gtk_window_present(window);
        // The border measurement below needs a real allocation, so wait until the content is
        // mapped and has a positive width.
        ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(content) && gtk_widget_get_width(content) > 0; }));
        // The default size also covers the invisible resize borders of the client-side decorations;
        // grow it by their width so that the window itself is as large as asked.
        const int borderWidth = windowWidth - gtk_widget_get_width(GTK_WIDGET(window));
        // Example: the default size is 360 and the window reports 336, so the border is 24 and the
        // new default of 384 gives a 360-wide window.
        const int borderHeight = windowHeight - gtk_widget_get_height(GTK_WIDGET(window));
        gtk_window_set_default_size(window, windowWidth + borderWidth, windowHeight + borderHeight);
        // Later size-dependent assertions rely on the window being exactly windowWidth by
        // windowHeight.
        ASSERT_TRUE(testing::runUntil([&] {
            return gtk_widget_get_width(GTK_WIDGET(window)) == windowWidth &&
                   gtk_widget_get_height(GTK_WIDGET(window)) == windowHeight;
        }));
    }

    void TearDown() override
    {
        // The window is null when SetUp stopped at an assertion before creating it.
        if (window)
            gtk_window_destroy(window);
        tutorial.reset();
        Storyboard::main().clear();
        // Resetting the global hooks keeps this fixture's client and queue from reaching the next
        // test.
        QuorvilanderAnalytics::setClient(nullptr);
        setMainQueue(nullptr);
    }

    AdwCarousel* carousel() const { return view->carousel(); }

    // Blocks until the carousel position equals index exactly; while an animated scroll runs the
    // position is fractional, so the wait lasts until the animation ends.
    void showPage(unsigned index, bool animate)
    {
        adw_carousel_scroll_to(carousel(), adw_carousel_get_nth_page(carousel(), index), animate);
        ASSERT_TRUE(testing::runUntil([&] { return adw_carousel_get_position(carousel()) == index; }));
    }

    // Being mapped is not enough: the button sits in a revealer and counts as shown only once the
    // reveal has finished.
    bool closeButtonShown() const
    {
        GtkWidget* button = view->closeButton();
        return gtk_widget_get_mapped(button) &&
               gtk_revealer_get_child_revealed(GTK_REVEALER(gtk_widget_get_parent(button)));
    }

    // Read in SetUp; a derived fixture changes them in its constructor, which runs before SetUp.
    int windowWidth = 360;
    int windowHeight = 720;
    testing::IsolatedXdg xdg;
    InMemoryPreferencesStore store;
    // Member order matters: settings is built on store, and sharedSettings, declared after it,
    // shares settings for the test and is destroyed before both.
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    linux_host::GLibMainQueue queue;
    std::shared_ptr<testing::RecordingAnalyticsClient> client = std::make_shared<testing::RecordingAnalyticsClient>();
    std::shared_ptr<TutorialViewController> tutorial;
    GtkTutorialView* view = nullptr;
    GtkWindow* window = nullptr;
};

// Four pages are expected; the close button and icon stay hidden until the last page, and closing
// stores SAW_TUTORIAL, records the start and finish events in order and tells the delegate once.
TEST_F(TutorialScreen, LastPageRevealsCloseWhichStoresSeenAndTellsTheDelegate)
{
    ASSERT_EQ(adw_carousel_get_n_pages(carousel()), 4u);
    ASSERT_NE(view->closeButton(), nullptr);
    auto delegate = std::make_shared<CountingDelegate>();
    tutorial->delegate = delegate;
    EXPECT_FALSE(closeButtonShown());
    EXPECT_FALSE(gtk_widget_get_visible(view->icon()));

    showPage(2, true);
    // The pause gives any reveal time to begin, so the check below is not passing only because an
    // animation had not started.
    testing::runFor(300ms);
    EXPECT_FALSE(closeButtonShown()) << "the close button belongs to the last page only";

    showPage(3, true);
    // Up to three seconds for the scroll animation and then the reveal to finish.
    ASSERT_TRUE(testing::runUntil([&] { return closeButtonShown(); }, 3s));
    // The icon followed the scroll to the end of its animation.
    EXPECT_EQ(gtk_widget_get_margin_start(view->icon()), 50);
    EXPECT_EQ(gtk_image_get_pixel_size(GTK_IMAGE(view->icon())), 56);

    // A keyboard activation: the button shows its press, then reports the click.
    ASSERT_TRUE(gtk_widget_activate(view->closeButton()));
    // The click arrives after the press is shown, so wait for it rather than checking at once.
    ASSERT_TRUE(testing::runUntil([&] { return delegate->calls > 0; }, 2s));

    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(store.boolForKey("SAW_TUTORIAL"));
    EXPECT_THAT(client->eventNames(), ::testing::ElementsAre("started_tutorial", "finished_tutorial"));
    EXPECT_EQ(adw_carousel_get_position(carousel()), 3) << "the tutorial does not close itself";
}

TEST_F(TutorialScreen, ThePageDotsAreButtonsThatTurnToTheirPageAndShowWhichIsCurrent)
{
    const auto& dots = view->pageDots();
    ASSERT_EQ(dots.size(), 4u);
    // Returns the index of every dot that carries the current-page class; exactly one is expected
    // at a time.
    auto current = [&] {
        std::vector<int> marked;
        for (std::size_t index = 0; index < dots.size(); ++index)
            if (gtk_widget_has_css_class(dots[index], "current-page"))
                marked.push_back(static_cast<int>(index));
        return marked;
    };
    EXPECT_THAT(current(), ::testing::ElementsAre(0));

    // Jumps forward by two, then by one, then back to the start.
    for (unsigned page : {2u, 3u, 0u}) {
        ASSERT_TRUE(gtk_widget_activate(dots[page]));
        ASSERT_TRUE(testing::runUntil([&] { return adw_carousel_get_position(carousel()) == page; }, 3s)) << page;
        EXPECT_THAT(current(), ::testing::ElementsAre(static_cast<int>(page)));
    }
    // A dot is for the pointer and touch; the keys turn the pages from the carousel.
    EXPECT_FALSE(gtk_widget_get_focusable(dots[0]));
}

TEST_F(TutorialScreen, PagesTwoAndThreeAlternateTheirPicturesWithACrossFade)
{
    // Only the second and third pages have an alternating picture stack; pages 0 and 3 give null.
    GtkStack* slider = view->animatedImageView(1);
    GtkStack* face = view->animatedImageView(2);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(view->animatedImageView(0), nullptr);
    EXPECT_EQ(view->animatedImageView(3), nullptr);
    GtkWidget* nearPicture = gtk_stack_get_visible_child(slider);
    GdkPaintable* nearImage = gtk_picture_get_paintable(GTK_PICTURE(nearPicture));
    showPage(1, false);

    // viewDidAppear starts the alternation at once: the visible child switches with a 500 ms
    // cross-fade still running.
    tutorial->viewDidAppear();
    GtkWidget* farPicture = gtk_stack_get_visible_child(slider);
    ASSERT_NE(farPicture, nearPicture);
    EXPECT_EQ(gtk_stack_get_transition_type(slider), GTK_STACK_TRANSITION_TYPE_CROSSFADE);
    EXPECT_EQ(gtk_stack_get_transition_duration(slider), 500u);
    EXPECT_TRUE(gtk_stack_get_transition_running(slider));
    GdkPaintable* farImage = gtk_picture_get_paintable(GTK_PICTURE(farPicture));
    ASSERT_NE(farImage, nullptr);
    EXPECT_NE(farImage, nearImage);
    EXPECT_NE(gtk_picture_get_paintable(GTK_PICTURE(gtk_stack_get_visible_child(face))), nullptr);

    // After the cycle's period the near picture fades back in.
    ASSERT_TRUE(testing::runUntil([&] { return gtk_stack_get_visible_child(slider) == nearPicture; }, 3s));
    // Each stack child keeps its own image, so the near picture never takes the far one's.
    EXPECT_NE(gtk_picture_get_paintable(GTK_PICTURE(nearPicture)), farImage);
}

TEST_F(TutorialScreen, ScreenshotsOfPagesOneTwoAndFourAtPhoneSize)
{
    // The content fits a phone held upright without making the window grow.
    EXPECT_EQ(gtk_widget_get_width(view->widget()), 360);
    EXPECT_EQ(gtk_widget_get_height(view->widget()), 720);
    // Pages 0, 1 and 3 are saved as tutorial-page1, tutorial-page2 and tutorial-page4, using page
    // + 1.
    for (unsigned page : {0u, 1u, 3u}) {
        showPage(page, false);
        // Lets drawing settle before the capture; an empty path from saveScreenshot means it
        // failed.
        testing::runFor(400ms);
        const std::string name = "tutorial-page" + std::to_string(page + 1);
        EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(window), name).empty()) << name;
    }
}

// The constructor sets a 1024 by 768 window before the inherited SetUp reads the size.
class TutorialScreenOnDesktop : public TutorialScreen {
protected:
    TutorialScreenOnDesktop()
    {
        windowWidth = 1024;
        windowHeight = 768;
    }
};

// Depth-first, the widget itself before its children, so every label in the subtree is collected
// once.
void collectLabels(GtkWidget* widget, std::vector<GtkWidget*>& labels)
{
    if (GTK_IS_LABEL(widget))
        labels.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        collectLabels(child, labels);
}

TEST_F(TutorialScreenOnDesktop, TextAndPicturesKeepAReadableWidthInAWideWindow)
{
    showPage(1, false);
    testing::runFor(400ms);

    GtkWidget* page = adw_carousel_get_nth_page(carousel(), 1);
    std::vector<GtkWidget*> labels;
    collectLabels(page, labels);
    // The second page must hold exactly two labels; each must be laid out and at most 440 wide,
    // and the picture at most 320, inside a 1024-wide window.
    ASSERT_EQ(labels.size(), 2u);
    for (GtkWidget* label : labels) {
        EXPECT_GT(gtk_widget_get_width(label), 0);
        EXPECT_LE(gtk_widget_get_width(label), 440) << gtk_label_get_label(GTK_LABEL(label));
    }
    EXPECT_LE(gtk_widget_get_width(GTK_WIDGET(view->animatedImageView(1))), 320);
    EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(window), "tutorial-desktop-page2").empty());
}

}  // namespace
}  // namespace quorvilander
