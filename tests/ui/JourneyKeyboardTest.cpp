// Journeys across screens, driven as a person drives the app: keys typed and clicks made on the X
// display reach the window through the whole of GTK's event handling. Keys and the pointer go to
// the window on top, so this program runs on its own (its name marks it for that).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "browser/PageScreens.h"
#include "linux/screens/GtkWebsiteCollectionViewCell.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/HistoryViewController.h"
#include "screens/SettingsViewController.h"
#include "support/KeyboardInput.h"
#include "support/TabsHarness.h"
#include "ui/MainNavigationController.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;

class Journey : public testing::KeyboardTabsUiTest {
protected:
    GtkWidget* window() { return GTK_WIDGET(app.window()); }

    // Loads the served page into the tab and waits for its title.
    void open(const std::shared_ptr<WebContentViewController>& page, const std::string& path, const std::string& title)
    {
        testing::LoadWatcher loads(webViewOf(page));
        page->loadAddress(server.url(path));
        ASSERT_TRUE(loads.waitForFinished());
        ASSERT_TRUE(testing::runUntil([&] { return page->currentTitle == title; }));
    }

    GtkWidget* barButton(const std::shared_ptr<WebContentViewController>& page, const char* id)
    {
        GtkWidget* root = linux_host::ScreenWidget::widgetFor(page);
        return testing::findWidget(root, [&](GtkWidget* widget) {
            return g_strcmp0(gtk_buildable_get_buildable_id(GTK_BUILDABLE(widget)), id) == 0;
        });
    }

    // The page on screen, done with its transition, has the keyboard.
    void settle()
    {
        ASSERT_TRUE(waitForRootTransition());
        ASSERT_TRUE(testing::runUntil([&] { return host().presentedViewControllers().empty(); }, 5s));
        testing::runFor(300ms);
    }

    std::shared_ptr<ViewController> presentedTop()
    {
        if (host().presentedViewControllers().empty())
            return nullptr;
        auto container = std::dynamic_pointer_cast<MainNavigationController>(host().presentedViewControllers().back());
        return container ? container->topViewController() : nullptr;
    }

    // Every button of the page's bar is sensitive, and a click of the pointer on each does what the
    // button is for: back and forward move through the tab's pages, reload loads the page again,
    // the text-size button slides its panel up and down, settings and tabs present their screens.
    void useEveryBarButton(const std::shared_ptr<WebContentViewController>& page, const std::string& previousPath,
                           const std::string& currentPath)
    {
        for (const char* id : {"backButton", "reloadButton", "fontOptionsButton", "settingsButton", "tabsButton"}) {
            GtkWidget* button = barButton(page, id);
            ASSERT_TRUE(button) << id;
            EXPECT_TRUE(gtk_widget_is_sensitive(button)) << id << " is greyed out";
        }
        WebKitWebView* view = webViewOf(page);
        testing::LoadWatcher loads(view);

        ASSERT_TRUE(testing::clickWidget(barButton(page, "backButton")));
        ASSERT_TRUE(loads.waitForFinished(1));
        EXPECT_EQ(page->contentWebView->url(), server.url(previousPath));
        ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_is_sensitive(barButton(page, "forwardButton")); }, 5s));
        ASSERT_TRUE(testing::clickWidget(barButton(page, "forwardButton")));
        ASSERT_TRUE(loads.waitForFinished(2));
        EXPECT_EQ(page->contentWebView->url(), server.url(currentPath));

        const auto requestsBefore = server.requests().size();
        ASSERT_TRUE(testing::clickWidget(barButton(page, "reloadButton")));
        ASSERT_TRUE(loads.waitForFinished(3));
        EXPECT_GT(server.requests().size(), requestsBefore);

        ASSERT_TRUE(testing::clickWidget(barButton(page, "fontOptionsButton")));
        ASSERT_TRUE(testing::runUntil([&] { return page->isShowingOptions; }, 5s));
        testing::runFor(400ms);
        ASSERT_TRUE(testing::clickWidget(barButton(page, "fontOptionsButton")));
        ASSERT_TRUE(testing::runUntil([&] { return !page->isShowingOptions; }, 5s));
        testing::runFor(400ms);

        ASSERT_TRUE(testing::clickWidget(barButton(page, "settingsButton")));
        ASSERT_TRUE(testing::runUntil([&] { return std::dynamic_pointer_cast<SettingsViewController>(presentedTop()) != nullptr; }, 5s));
        testing::runFor(400ms);
        ASSERT_TRUE(testing::typeKeys(window(), "Escape"));
        settle();

        ASSERT_TRUE(testing::clickWidget(barButton(page, "tabsButton")));
        ASSERT_TRUE(waitForSwitcher());
        ASSERT_TRUE(testing::typeKeys(window(), "Escape"));
        settle();
    }
};

TEST_F(Journey, ReturningToATabByKeysOrFromTheSwitcherLeavesTheWholePageWorking)
{
    // A first tab with two pages behind each other, so that back and forward have somewhere to go.
    open(rootPage(), "/red", "Red");
    open(rootPage(), "/green", "Green");
    auto first = rootPage();

    // Ctrl+T adds a tab, Ctrl+W closes it: the first tab comes back.
    settle();
    ASSERT_TRUE(testing::typeKeys(window(), "<Control>t"));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() != first; }, 5s));
    ASSERT_TRUE(waitForStartPage(rootPage()));
    settle();
    ASSERT_TRUE(testing::typeKeys(window(), "<Control>w"));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() == first; }, 5s));
    settle();
    useEveryBarButton(first, "/red", "/green");
    if (HasFatalFailure())
        return;

    // The settings and the history open from the keys of the returned-to tab too.
    ASSERT_TRUE(testing::typeKeys(window(), "<Control>comma"));
    ASSERT_TRUE(testing::runUntil([&] { return std::dynamic_pointer_cast<SettingsViewController>(presentedTop()) != nullptr; }, 5s));
    testing::runFor(400ms);
    ASSERT_TRUE(testing::typeKeys(window(), "Escape"));
    settle();
    ASSERT_TRUE(testing::typeKeys(window(), "<Control>h"));
    ASSERT_TRUE(testing::runUntil([&] { return std::dynamic_pointer_cast<HistoryViewController>(presentedTop()) != nullptr; }, 5s));
    testing::runFor(400ms);
    ASSERT_TRUE(testing::typeKeys(window(), "Escape"));
    settle();

    // A second tab on blue, then back to the first through its card in the switcher, by a click.
    ASSERT_TRUE(testing::typeKeys(window(), "<Control>t"));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() != first; }, 5s));
    auto second = rootPage();
    ASSERT_TRUE(waitForStartPage(second));
    open(second, "/red", "Red");
    open(second, "/blue", "Blue");
    settle();
    ASSERT_TRUE(testing::clickWidget(barButton(second, "tabsButton")));
    auto switcher = waitForSwitcher();
    ASSERT_TRUE(switcher);
    ASSERT_EQ(cardTitles(gridOf(switcher)), (std::vector<std::string>{"Blue", "Green"}));
    ASSERT_TRUE(testing::clickWidget(gridOf(switcher).cellAt(1)->selectButton()));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() == first; }, 5s));
    settle();
    useEveryBarButton(first, "/red", "/green");
    if (HasFatalFailure())
        return;

    // And to the second through the switcher by the keyboard: the card of the tab on screen has the
    // focus, the second's card is above it; Up, Enter.
    ASSERT_TRUE(testing::typeKeys(window(), "<Control><Shift>o"));
    switcher = waitForSwitcher();
    ASSERT_TRUE(switcher);
    ASSERT_TRUE(testing::typeKeys(window(), "Up"));
    testing::runFor(200ms);
    ASSERT_TRUE(testing::typeKeys(window(), "Return"));
    ASSERT_TRUE(testing::runUntil([&] { return rootPage() == second; }, 5s));
    settle();
    useEveryBarButton(second, "/red", "/blue");
}

TEST_F(Journey, ClosedTabsTakeTheirWebViewsAndWebProcessesWithThem)
{
    constexpr int opened = 15;
    open(rootPage(), "/red", "Red");
    // A weak reference to the first tab's web view tells when it is gone.
    gpointer firstWebView = webViewOf(rootPage());
    g_object_add_weak_pointer(G_OBJECT(firstWebView), &firstWebView);
    auto first = rootPage();
    ASSERT_EQ(first->isViewLoaded(), true);

    for (int tab = 1; tab < opened; ++tab) {
        settle();
        auto before = rootPage();
        ASSERT_TRUE(testing::typeKeys(window(), "<Control>t"));
        ASSERT_TRUE(testing::runUntil([&] { return rootPage() != before; }, 5s));
        ASSERT_TRUE(waitForStartPage(rootPage()));
        ASSERT_EQ(tabs().size(), static_cast<std::size_t>(tab + 1));
    }
    ASSERT_EQ(tabs().size(), static_cast<std::size_t>(opened));
    // Only the most recently used tabs keep a web process; the others are unloaded. The engine
    // keeps one spare process ready for the next page.
    const auto liveTabs = static_cast<int>(NavigationManager::shared().unloadRule.liveTabs);
    EXPECT_TRUE(testing::runUntil([&] { return testing::webProcessesInTree() <= liveTabs + 1; }, 10s))
        << testing::webProcessesInTree() << " web processes";

    // Close every tab but one, the first tab among them (it is the oldest, so the last on screen
    // once the others have gone; it is closed from the switcher's card while another shows).
    first.reset();
    for (int tab = 1; tab < opened - 1; ++tab) {
        settle();
        auto before = rootPage();
        ASSERT_TRUE(testing::typeKeys(window(), "<Control>w"));
        ASSERT_TRUE(testing::runUntil([&] { return rootPage() != before; }, 5s));
    }
    ASSERT_EQ(tabs().size(), 2u);
    settle();
    // In the switcher the card of the tab on screen has the focus; the first tab's card is below it:
    // Down to it, Tab to its erase button, Enter.
    ASSERT_TRUE(testing::typeKeys(window(), "<Control><Shift>o"));
    auto switcher = waitForSwitcher();
    ASSERT_TRUE(switcher);
    GtkWidget* eraseButton = gridOf(switcher).cellAt(1)->eraseButton();
    ASSERT_TRUE(testing::typeKeys(window(), "Down"));
    testing::runFor(200ms);
    ASSERT_TRUE(testing::typeKeys(window(), "Tab"));
    ASSERT_TRUE(testing::runUntil([&] { return gtk_window_get_focus(app.window()) == eraseButton; }, 2s));
    ASSERT_TRUE(testing::typeKeys(window(), "Return"));
    ASSERT_TRUE(testing::runUntil([&] { return tabs().size() == 1u && gridOf(switcher).itemCount() == 1u; }, 5s));
    testing::runFor(300ms);
    ASSERT_TRUE(testing::typeKeys(window(), "Escape"));
    switcher.reset();
    settle();

    // Within a second of the last close, only the open tab's web process is left (one more may be
    // starting or ending), and the closed tab's web view is gone.
    testing::runFor(1s);
    EXPECT_LE(testing::webProcessesInTree(), 2);
    EXPECT_EQ(firstWebView, nullptr);
    if (firstWebView)
        g_object_remove_weak_pointer(G_OBJECT(firstWebView), &firstWebView);

    // The tab that is left still works.
    auto last = rootPage();
    open(last, "/red", "Red");
    open(last, "/blue", "Blue");
    settle();
    useEveryBarButton(last, "/red", "/blue");
}

}  // namespace
}  // namespace quorvilander
