#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "browser/NavigationManager.h"
#include "browser/WebContentViewController.h"
#include "linux/app/QuorvilanderApplication.h"
#include "linux/screens/GtkNavigationTabsView.h"
#include "linux/ui/GtkNavigationContainerView.h"
#include "linux/ui/GtkWindowHost.h"
#include "screens/NavigationTabsViewController.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"

namespace quorvilander::testing {

enum class Tint { red, green, blue, other };

// The colour that dominates the middle of a picture (a texture); `other` for anything else.
Tint tintAtCentre(GdkPaintable* paintable);

// The real app in process, its window the size of a phone held upright (360 x 720), on the
// built-in start page, with three pages of one colour each served on 127.0.0.1 ("/red" "Red",
// "/green" "Green", "/blue" "Blue") and the usage events recorded from then on.
class TabsUiTest : public ::testing::Test {
protected:
    static constexpr int phoneWidth = 360;
    static constexpr int phoneHeight = 720;

    void SetUp() override;
    void TearDown() override;

    linux_host::GtkWindowHost& host() { return *app.windowHost(); }
    std::vector<NavigationTab>& tabs() { return NavigationManager::shared().currentTabs; }
    std::shared_ptr<WebContentViewController> rootPage();
    static WebKitWebView* webViewOf(const std::shared_ptr<WebContentViewController>& page);

    // The page has loaded the built-in start page and has its title.
    bool waitForStartPage(const std::shared_ptr<WebContentViewController>& page);
    // Loads the served page into the page and waits until it has its title and is drawn in its
    // colour.
    void load(const std::shared_ptr<WebContentViewController>& page, const std::string& path, const std::string& title,
              Tint tint);
    // Runs the main loop until the page's snapshot shows its colour in the middle (the engine
    // draws a moment after a load or a resize).
    bool waitUntilDrawnIn(const std::shared_ptr<WebContentViewController>& page, Tint tint);
    // Three tabs, newest first: blue, green, red. Each page opened the switcher once while showing
    // its colour (red and green to add the next tab); the blue one is on screen.
    void openThreeColouredTabs();

    // Opens the switcher with the page's tabs button and waits for it to have slid up.
    std::shared_ptr<NavigationTabsViewController> openSwitcher();
    // Waits for a presented switcher to have slid up; nothing when none came.
    std::shared_ptr<NavigationTabsViewController> waitForSwitcher();
    static linux_host::GtkNavigationTabsView& gridOf(const std::shared_ptr<NavigationTabsViewController>& switcher);
    // The bar of the navigation container on top.
    linux_host::GtkNavigationContainerView* bar();
    static std::vector<std::string> cardTitles(linux_host::GtkNavigationTabsView& grid);
    // Waits for the window's root transition to have run to its end.
    bool waitForRootTransition();

    // A click on the button, as the pointer's release delivers it.
    static void click(GtkWidget* button);

    IsolatedXdg xdg;
    LocalHttpServer server;
    linux_host::QuorvilanderApplication app{linux_host::QuorvilanderApplication::Instance::separate};
    std::shared_ptr<RecordingAnalyticsClient> analytics = std::make_shared<RecordingAnalyticsClient>();
};

// The same, with the window holding the keyboard of the X display, for tests that type keys.
class KeyboardTabsUiTest : public TabsUiTest {
protected:
    void SetUp() override;
};

}  // namespace quorvilander::testing
