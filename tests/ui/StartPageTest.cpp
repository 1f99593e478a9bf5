/*
 * Starts the app in-process as a separate instance, with the tutorial marked as seen, and checks
 * what its first window loads. With no address it shows the built-in default page from the data
 * directory at its file address and with its title; with an address it loads that page instead.
 */
#include <gtest/gtest.h>

#include "linux/app/QuorvilanderApplication.h"
#include "linux/services/DataDirectoryBundle.h"
#include "storage/SettingsManager.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"

namespace quorvilander {
namespace {

using linux_host::QuorvilanderApplication;

class StartPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::requireDisplay();
        // The tutorial comes first until it has been seen.
        SettingsManager::shared().userDefaults.setBool("SAW_TUTORIAL", true);
        // The application is registered before any test presents a window.
        ASSERT_TRUE(g_application_register(G_APPLICATION(app.gtkApplication()), nullptr, nullptr));
    }

    // Declared before `app`, so the isolated directories exist before the app is built and are
    // removed only after it has been destroyed.
    testing::IsolatedXdg xdg;
    QuorvilanderApplication app{QuorvilanderApplication::Instance::separate};
};

TEST_F(StartPage, WindowOpensOnTheBuiltInPageAtItsFileAddress)
{
    // No address, so the window falls back to the built-in default page.
    app.present(std::nullopt);
    testing::LoadWatcher loads(app.webView());
    ASSERT_TRUE(loads.waitForFinished());

    auto expected = linux_host::DataDirectoryBundle().urlForResource("defaultPage", "html");
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(webkit_web_view_get_uri(app.webView()), *expected);
    // The default page is a local file, not a network address.
    EXPECT_TRUE(std::string(*expected).starts_with("file://"));
    // The engine reports the title shortly after the load has finished.
    ASSERT_TRUE(testing::runUntil([&] { return webkit_web_view_get_title(app.webView()) != nullptr; }));
    EXPECT_STREQ(webkit_web_view_get_title(app.webView()), "Quorvilander");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(app.window())));
}

TEST_F(StartPage, AnAddressGivenAtStartIsLoadedInstead)
{
    testing::LocalHttpServer server;
    server.page("/hello", "Hello", "<p>Hello</p>");
    // The given address replaces the default page.
    app.present(server.url("/hello"));
    testing::LoadWatcher loads(app.webView());
    ASSERT_TRUE(loads.waitForFinished());
    EXPECT_EQ(webkit_web_view_get_uri(app.webView()), server.url("/hello"));
    ASSERT_TRUE(testing::runUntil([&] { return webkit_web_view_get_title(app.webView()) != nullptr; }));
    EXPECT_STREQ(webkit_web_view_get_title(app.webView()), "Hello");
}

}  // namespace
}  // namespace quorvilander
