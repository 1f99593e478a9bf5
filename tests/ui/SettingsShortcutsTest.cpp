/*
 * Checks keyboard shortcuts pressed on a browser page. Ctrl+comma presents the settings screen
 * bound to that page. Ctrl+H presents the settings container with the history screen already
 * pushed on top, and choosing a visit there loads it in the page and dismisses the container.
 * Analytics are cleared after the first page shows, so only the events from each shortcut are
 * compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linux/ui/GtkWindowHost.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/HistoryViewController.h"
#include "screens/SettingsViewController.h"
#include "storage/HistoryObjectCoding.h"
#include "support/PageHarness.h"
#include "ui/MainNavigationController.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using testing::runUntil;

class SettingsShortcuts : public testing::BrowserPageUiTest {
protected:
    // Returns the most recently presented controller as a navigation container, or null when
    // nothing is presented or the last one is of another type.
    std::shared_ptr<MainNavigationController> presentedContainer() const
    {
        const auto& presented = app.windowHost()->presentedViewControllers();
        return presented.empty() ? nullptr : std::dynamic_pointer_cast<MainNavigationController>(presented.back());
    }
};

TEST_F(SettingsShortcuts, CtrlCommaOpensTheSettingsOfThePage)
{
    auto page = showFirstPage();
    analytics->clear();
    ASSERT_TRUE(press(page, "<Control>comma"));

    auto settingsScreen = SettingsViewController::presented();
    ASSERT_TRUE(settingsScreen);
    // The settings screen must act on the page the shortcut was pressed in.
    EXPECT_EQ(settingsScreen->webViewController, page.controller);
    EXPECT_THAT(eventNames(), ElementsAre("settings_tapped"));
}

TEST_F(SettingsShortcuts, CtrlHOpensTheHistoryWhoseRowLoadsInThePageAndClosesTheSettings)
{
    testing::LocalHttpServer server;
    server.page("/visited", "Visited", "<p>Visited before</p>");
    // One stored visit points at the local server's page, so the load it triggers can be confirmed
    // by its address.
    store.setString(settings.historyKey,
                    *encodeHistoryObject({"Visited", server.url("/visited"), 700000000.0}) + settings.historySeparator);
    auto page = showFirstPage();
    analytics->clear();

    ASSERT_TRUE(press(page, "<Control>h"));
    auto container = presentedContainer();
    ASSERT_TRUE(container);
    // Ctrl+H gives two controllers with history on top, and records a settings event followed by a
    // history event.
    ASSERT_EQ(container->viewControllers().size(), 2u);
    auto history = std::dynamic_pointer_cast<HistoryViewController>(container->topViewController());
    ASSERT_TRUE(history);
    // The delegate is held weakly, so lock() is needed to compare it with the page's controller.
    EXPECT_EQ(history->delegate.lock(), std::static_pointer_cast<HistoryViewControllerDelegate>(page.controller));
    EXPECT_THAT(eventNames(), ElementsAre("settings_tapped", "history_tapped"));

    GtkWidget* list = testing::findDescendant(linux_host::ScreenWidget::widgetFor(history), GTK_TYPE_LIST_VIEW);
    ASSERT_TRUE(list);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(list); }));
    // Item 0 is the day's header, item 1 the visit.
    gtk_widget_activate_action(list, "list.activate-item", "u", 1u);
    // The page's address is checked only after the load has finished.
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_EQ(webkit_web_view_get_uri(page.webView), server.url("/visited"));
    EXPECT_TRUE(runUntil([&] { return app.windowHost()->presentedViewControllers().empty(); }));
    // Contains is used because the load may record further events besides the history tap.
    EXPECT_THAT(eventNames(), ::testing::Contains("tapped_history_object"));
}

}  // namespace
}  // namespace quorvilander
