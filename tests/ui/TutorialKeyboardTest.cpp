// Keys typed on the X display reach the window with the keyboard focus, so this program runs on
// its own (its name marks it for that): a window another test shows would take the focus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <adwaita.h>

#include <chrono>

#include "linux/screens/GtkTutorialView.h"
#include "linux/ui/GtkWindowHost.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/SettingsViewController.h"
#include "screens/TutorialViewController.h"
#include "storage/SettingsManager.h"
#include "support/KeyboardInput.h"
#include "support/RunningAppTest.h"
#include "support/UiTest.h"
#include "ui/MainNavigationController.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;
using linux_host::GtkTutorialView;

// A fresh install used from the keyboard alone, as a person without a mouse does.
class TutorialKeyboard : public testing::RunningAppTest {
protected:
    void SetUp() override
    {
        RunningAppTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(testing::focusWindow(app.window()));
        ASSERT_TRUE(testing::runUntil([&] { return gtk_window_is_active(app.window()); }, 5s));
    }

    GtkWidget* window() const { return GTK_WIDGET(app.window()); }
    Window& host() { return *app.sceneDelegate().window; }

    bool type(const char* keys) { return testing::typeKeys(window(), keys); }

    // The tutorial's view, when the tutorial is the screen on top.
    GtkTutorialView* tutorialOnTop()
    {
        auto tutorial = std::dynamic_pointer_cast<TutorialViewController>(host().topViewController());
        return tutorial ? dynamic_cast<GtkTutorialView*>(&tutorial->view()) : nullptr;
    }

    // Runs the main loop until the tutorial has come to rest on the page.
    bool restsOnPage(GtkTutorialView* view, double page)
    {
        return testing::runUntil([&] { return adw_carousel_get_position(view->carousel()) == page; }, 5s);
    }

    GtkWidget* focus() const { return gtk_window_get_focus(app.window()); }
    bool focusIsOn(GtkWidget* widget)
    {
        return testing::runUntil([&] { return focus() == widget; }, 3s);
    }
};

// Every widget around the button that cuts what is drawn outside it leaves the focus ring room
// on all four sides.
void expectWholeFocusRing(GtkWidget* button, GtkWidget* upTo)
{
    // Adwaita draws a button's focus ring 2 px wide, 2 px outside its edge.
    constexpr float ringReach = 4;
    graphene_rect_t bounds;
    for (GtkWidget* ancestor = gtk_widget_get_parent(button); ancestor && ancestor != upTo;
         ancestor = gtk_widget_get_parent(ancestor)) {
        const bool clips = gtk_widget_get_overflow(ancestor) == GTK_OVERFLOW_HIDDEN || GTK_IS_VIEWPORT(ancestor) ||
                           GTK_IS_SCROLLED_WINDOW(ancestor);
        if (!clips)
            continue;
        ASSERT_TRUE(gtk_widget_compute_bounds(button, ancestor, &bounds));
        const float width = static_cast<float>(gtk_widget_get_width(ancestor));
        const float height = static_cast<float>(gtk_widget_get_height(ancestor));
        EXPECT_GE(bounds.origin.x, ringReach) << G_OBJECT_TYPE_NAME(ancestor);
        EXPECT_GE(bounds.origin.y, ringReach) << G_OBJECT_TYPE_NAME(ancestor);
        EXPECT_LE(bounds.origin.x + bounds.size.width + ringReach, width) << G_OBJECT_TYPE_NAME(ancestor);
        EXPECT_LE(bounds.origin.y + bounds.size.height + ringReach, height) << G_OBJECT_TYPE_NAME(ancestor);
    }
}

TEST_F(TutorialKeyboard, FromAFreshInstallToThePageAndOutOfTheTutorialOpenedFromTheSettings)
{
    // The first start: the tutorial is the window's root.
    GtkTutorialView* tutorial = tutorialOnTop();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(host().presentedViewControllers().empty());
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_width(GTK_WIDGET(tutorial->carousel())) > 0; }));

    // The pages turn with the arrows, Page Up and Page Down, End and Home.
    for (const auto& [keys, page] : std::vector<std::pair<const char*, double>>{
             {"Right", 1}, {"Page_Down", 2}, {"Left", 1}, {"Page_Up", 0}, {"End", 3}, {"Home", 0}}) {
        ASSERT_TRUE(type(keys));
        ASSERT_TRUE(restsOnPage(tutorial, page)) << keys;
    }
    // The dots follow the pages.
    ASSERT_EQ(tutorial->pageDots().size(), 4u);
    EXPECT_TRUE(gtk_widget_has_css_class(tutorial->pageDots()[0], "current-page"));

    // At the first start there is nothing to go back to: Escape and Alt+Left leave it where it is.
    ASSERT_TRUE(type("Right"));
    ASSERT_TRUE(restsOnPage(tutorial, 1));
    ASSERT_TRUE(type("Escape"));
    ASSERT_TRUE(type("<Alt>Left"));
    testing::runFor(500ms);
    EXPECT_EQ(tutorialOnTop(), tutorial);
    EXPECT_EQ(adw_carousel_get_position(tutorial->carousel()), 1);

    // A mouse wheel turns the pages too, one a notch.
    ASSERT_TRUE(testing::turnWheelOver(GTK_WIDGET(tutorial->carousel()), 1));
    ASSERT_TRUE(restsOnPage(tutorial, 2));
    testing::runFor(300ms);
    ASSERT_TRUE(testing::turnWheelOver(GTK_WIDGET(tutorial->carousel()), -1));
    ASSERT_TRUE(restsOnPage(tutorial, 1));

    // On the last page one Tab reaches Start Browsing, with its whole focus ring.
    ASSERT_TRUE(type("Page_Down"));
    ASSERT_TRUE(type("Page_Down"));
    ASSERT_TRUE(restsOnPage(tutorial, 3));
    GtkWidget* start = tutorial->closeButton();
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(start) && gtk_widget_get_child_visible(start); }, 3s));
    ASSERT_TRUE(type("Tab"));
    ASSERT_TRUE(focusIsOn(start)) << "focus is on " << (focus() ? G_OBJECT_TYPE_NAME(focus()) : "nothing");
    EXPECT_TRUE(gtk_window_get_focus_visible(app.window()));
    expectWholeFocusRing(start, GTK_WIDGET(tutorial->carousel()));
    testing::runFor(400ms);
    std::printf("screenshot: %s\n", testing::saveScreenshot(window(), "tutorial-start-browsing-focus").c_str());

    // Enter starts browsing.
    ASSERT_TRUE(type("Return"));
    ASSERT_TRUE(testing::runUntil([&] { return app.webView() != nullptr; }, 5s));
    EXPECT_TRUE(SettingsManager::shared().userDefaults.boolForKey("SAW_TUTORIAL"));
    // The page was made and loaded behind the tutorial.
    ASSERT_TRUE(testing::waitUntilLoaded(app.webView()));

    // The settings (Ctrl+comma), down to the Tutorial row, Enter.
    ASSERT_TRUE(type("<Control>comma"));
    std::shared_ptr<SettingsViewController> settings;
    ASSERT_TRUE(testing::runUntil([&] { return (settings = SettingsViewController::presented()) != nullptr; }, 5s));
    GtkWidget* tutorialRow = testing::findWidget(linux_host::ScreenWidget::widgetFor(settings), [](GtkWidget* widget) {
        return ADW_IS_ACTION_ROW(widget) && std::string(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(widget))) == "Tutorial";
    });
    ASSERT_NE(tutorialRow, nullptr);
    for (int tabs = 0; tabs < 20 && focus() != tutorialRow; ++tabs) {
        ASSERT_TRUE(type("Tab"));
        testing::runFor(50ms);
    }
    ASSERT_EQ(focus(), tutorialRow);
    ASSERT_TRUE(type("Return"));
    ASSERT_TRUE(testing::runUntil([&] { return tutorialOnTop() != nullptr; }, 5s));
    GtkTutorialView* again = tutorialOnTop();
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(again->carousel())); }, 5s));
    // It takes the keyboard focus as it comes.
    ASSERT_TRUE(focusIsOn(GTK_WIDGET(again->carousel())));
    ASSERT_TRUE(type("Right"));
    ASSERT_TRUE(restsOnPage(again, 1)) << "the keys reach the tutorial shown over the settings";

    // Escape leaves it, back to the settings; Escape again closes the settings.
    ASSERT_TRUE(type("Escape"));
    ASSERT_TRUE(testing::runUntil([&] { return SettingsViewController::presented() != nullptr && !tutorialOnTop(); }, 5s));
    ASSERT_EQ(host().presentedViewControllers().size(), 1u);
    ASSERT_TRUE(type("Escape"));
    ASSERT_TRUE(testing::runUntil([&] { return host().presentedViewControllers().empty(); }, 5s));
    EXPECT_NE(app.webView(), nullptr);
}

}  // namespace
}  // namespace quorvilander

