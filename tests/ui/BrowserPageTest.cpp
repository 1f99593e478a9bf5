/*
 * UI tests that drive a browser page in the GTK host through the BrowserPageUiTest fixture. They
 * load pages from local HTTP or HTTPS servers and check the address field, window title, alerts,
 * analytics events, history records and toolbar actions. Each test shows the first page and
 * performs a load or a user action. It then waits with waitForLoads, waitForAlert or runUntil
 * before asserting, because loads, titles and history records arrive asynchronously. Where a test
 * checks that something did not happen, runFor lets the main loop run for a fixed time first, so
 * that late effects would have shown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "linux/services/DataDirectoryBundle.h"
#include "linux/ui/GtkWindowHost.h"
#include "storage/HistoryObjectCoding.h"
#include "support/PageHarness.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::LocalHttpServer;
using testing::runUntil;

class BrowserPage : public testing::BrowserPageUiTest {
protected:
    // The field's current text, whether it is being edited or shows the page's address.
    std::string fieldText(const Page& page) const
    {
        return gtk_editable_get_text(GTK_EDITABLE(page.view->urlTextField()));
    }
    // Whether the named action, such as back or forward, can be activated at this moment.
    bool actionEnabled(const Page& page, const char* name) const
    {
        return g_action_group_get_action_enabled(page.view->actions(), name);
    }
    // Runs script in the page; a page without a body gives an empty string.
    std::string bodyText(const Page& page) const { return testing::evaluate(page.webView, "document.body ? document.body.innerText : ''"); }
};

TEST_F(BrowserPage, ATypedSearchLoadsTheSearchAddressAndTheFieldThenShowsTheAddress)
{
    // Search goes over HTTPS, so the web view must trust this server's certificate before the
    // typed words can reach it.
    LocalHttpServer search(LocalHttpServer::Scheme::https);
    search.page("/search", "Results", "<p>Results</p>");
    auto page = showFirstPage();
    search.trustCertificate(page.webView);
    // Pointing searchHost at the local server sends typed words that are not an address to its
    // /search path.
    page.controller->searchHost = search.hostAndPort();

    typeAddress(page, "large print");
    ASSERT_TRUE(waitForLoads(page));

    // The space is sent as '+' in the query, and once loaded the field shows the full address
    // rather than the typed words.
    EXPECT_THAT(search.requests(), ElementsAre("/search?q=large+print"));
    EXPECT_EQ(fieldText(page), search.url("/search?q=large+print"));
    EXPECT_THAT(eventNames(), ::testing::Contains("go_tapped"));
    // The editing overlay has gone with the keyboard focus.
    EXPECT_TRUE(runUntil([&] { return !gtk_widget_get_visible(page.view->lockedScreenView()); }));
}

TEST_F(BrowserPage, TheStartPageLeavesTheFieldEmptyIsCalledQuorvilanderAndIsNotRecorded)
{
    auto page = showFirstPage();

    // The start page is a bundled HTML resource; its address is never shown in the field and no
    // visit is recorded for it.
    auto startPage = linux_host::DataDirectoryBundle().urlForResource("defaultPage", "html");
    ASSERT_TRUE(startPage);
    EXPECT_EQ(webkit_web_view_get_uri(page.webView), *startPage);
    // The title is reported after the load, so the test waits for it before comparing.
    ASSERT_TRUE(runUntil([&] { return page.controller->currentTitle.has_value(); }));
    EXPECT_EQ(page.controller->currentTitle, "Quorvilander");
    EXPECT_STREQ(gtk_window_get_title(window()), "Quorvilander");
    EXPECT_EQ(fieldText(page), "");
    EXPECT_THAT(settings.historyObjects(), IsEmpty());
    EXPECT_EQ(settings.lastHistoryObject, std::nullopt);
}

TEST_F(BrowserPage, ATitleReportedAfterTheLoadFinishedNamesTheTabTheWindowAndTheRecord)
{
    LocalHttpServer server;
    server.page("/article", "A Long Read", "<p>Text</p>");
    auto page = showFirstPage();

    page.controller->loadAddress(server.url("/article"));
    ASSERT_TRUE(waitForLoads(page));
    // The history record carries the title, so it is checked only after the title has arrived.
    ASSERT_TRUE(runUntil([&] { return page.controller->currentTitle == "A Long Read"; }));

    EXPECT_STREQ(gtk_window_get_title(window()), "A Long Read");
    ASSERT_EQ(settings.historyObjects().size(), 1u);
    EXPECT_EQ(settings.historyObjects()[0].title, "A Long Read");
    EXPECT_EQ(settings.historyObjects()[0].url, server.url("/article"));
}

TEST_F(BrowserPage, APageWithAnEmptyTitleIsCalledTab)
{
    LocalHttpServer server;
    // With no title element, the controller names the page Tab while the record keeps the empty
    // title.
    server.route("/untitled", {200, "text/html; charset=utf-8", "<!DOCTYPE html><html><body><p>No title</p></body></html>", {}});
    auto page = showFirstPage();

    page.controller->loadAddress(server.url("/untitled"));
    ASSERT_TRUE(waitForLoads(page));

    ASSERT_TRUE(runUntil([&] { return page.controller->currentTitle == "Tab"; }));
    ASSERT_EQ(settings.historyObjects().size(), 1u);
    EXPECT_EQ(settings.historyObjects()[0].title, "");
}

TEST_F(BrowserPage, A404ShowsNothingOfItsBodyAndRaisesTheAlert)
{
    LocalHttpServer server;
    server.page("/before", "Before", "<p>The page before</p>");
    // A 404 counts as a failed navigation, so the view stays on the page loaded before.
    server.route("/missing", {404, "text/html; charset=utf-8", "<html><body>secret body of the missing page</body></html>", {}});
    auto page = showFirstPage();
    page.controller->loadAddress(server.url("/before"));
    ASSERT_TRUE(waitForLoads(page));

    page.controller->loadAddress(server.url("/missing"));
    ASSERT_TRUE(waitForAlert());

    EXPECT_EQ(alerts()[0], (Alert{"Error", "Quorvilander could not open this web address.", "OK"}));
    EXPECT_THAT(eventNames(), ::testing::Contains("navigation_error"));
    // Gives a late render of the error body time to appear before checking that it did not.
    testing::runFor(std::chrono::milliseconds(300));
    EXPECT_THAT(bodyText(page), ::testing::Not(::testing::HasSubstr("secret")));
    EXPECT_EQ(webkit_web_view_get_uri(page.webView), server.url("/before"));
    // Still a single alert after the wait.
    EXPECT_EQ(alerts().size(), 1u);
}

TEST_F(BrowserPage, ARefusedConnectionRaisesTheEventAndTheAlertWithoutWebKitsErrorPage)
{
    // A port that was free a moment ago: nothing listens there.
    const int port = testing::closedLocalPort();
    // The test stops if no port was obtained.
    ASSERT_NE(port, 0);
    auto page = showFirstPage();
    const std::string before = webkit_web_view_get_uri(page.webView);
    // Clearing here leaves only the events caused by the load below, so the count of one is exact.
    analytics->clear();

    page.controller->loadAddress("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(waitForAlert());

    ASSERT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->events()[0].name, "navigation_error");
    // The kind of failure, never the address the user was visiting.
    EXPECT_EQ(std::get<std::string>(analytics->events()[0].parameters->at("error")),
              "g-io-error-quark 39: The connection was refused");
    testing::runFor(std::chrono::milliseconds(300));
    // The start page's address and text remain, so no engine error page replaced it.
    EXPECT_EQ(webkit_web_view_get_uri(page.webView), before);
    EXPECT_THAT(bodyText(page), ::testing::HasSubstr("Welcome to Quorvilander"));
}

TEST_F(BrowserPage, ABlockedPortIsToldWithTheAlert)
{
    LocalHttpServer server;
    server.page("/before", "Before", "<p>Before</p>");
    auto page = showFirstPage();
    page.controller->loadAddress(server.url("/before"));
    ASSERT_TRUE(waitForLoads(page));
    // The visit is recorded once the page's title is known, which may come after the load.
    ASSERT_TRUE(runUntil([&] { return page.controller->currentTitle == "Before"; }));
    analytics->clear();

    // Typing logs go_tapped before the failure, which is why the error event is at index 1; the
    // expected policy error shows the engine refuses this port.
    typeAddress(page, "http://127.0.0.1:9/");
    ASSERT_TRUE(waitForAlert());

    EXPECT_EQ(alerts()[0], (Alert{"Error", "Quorvilander could not open this web address.", "OK"}));
    ASSERT_THAT(eventNames(), ElementsAre("go_tapped", "navigation_error"));
    EXPECT_EQ(std::get<std::string>(analytics->events()[1].parameters->at("error")),
              "WebKitPolicyError 103: The port is blocked");
    // The engine shows an empty page in place of the refused one; the field names what is shown,
    // and the empty page is no visit.
    testing::runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(fieldText(page), webkit_web_view_get_uri(page.webView));
    // Only the earlier visit is recorded; the empty replacement page adds nothing.
    ASSERT_EQ(settings.historyObjects().size(), 1u);
    EXPECT_EQ(settings.historyObjects()[0].url, server.url("/before"));
}

TEST_F(BrowserPage, TheFieldShowsTheShownPageWheneverItIsNotBeingEdited)
{
    testing::TempDir files;
    const auto file = files.path() / "notes.html";
    // g_filename_to_uri turns the absolute path into a file URI, which is the text the field is
    // expected to show.
    std::ofstream(file) << "<title>Notes</title><p>Notes</p>";
    g_autofree char* fileUri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    auto page = showFirstPage();

    // A file the user opened is named in the field like any page.
    typeAddress(page, fileUri);
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_EQ(fieldText(page), fileUri);

    // A failed load leaves the page, and the field names it again.
    typeAddress(page, "http://127.0.0.1:" + std::to_string(testing::closedLocalPort()) + "/");
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(fieldText(page), fileUri);

    // Escape gives up the edit.
    ASSERT_TRUE(press(page, "<Control>l"));
    ASSERT_TRUE(page.controller->isEditingAddress());
    gtk_editable_set_text(GTK_EDITABLE(page.view->urlTextField()), "half typed");
    ASSERT_TRUE(press(page, "Escape"));
    EXPECT_FALSE(page.controller->isEditingAddress());
    EXPECT_EQ(fieldText(page), fileUri);
}

TEST_F(BrowserPage, TypedTextIsLoadedAsABrowserEncodesItAndLocalAddressesAreNeverSearched)
{
    LocalHttpServer server;
    server.page("/p", "P", "<p>P</p>");
    LocalHttpServer search(LocalHttpServer::Scheme::https);
    search.page("/search", "Results", "<p>Results</p>");
    auto page = showFirstPage();
    search.trustCertificate(page.webView);
    page.controller->searchHost = search.hostAndPort();

    // The raw space must reach the server as %20, and the two UTF-8 bytes after caf as %C3%A9,
    // matching the request list checked at the end.
    typeAddress(page, server.url("/p?q=a b"));
    ASSERT_TRUE(waitForLoads(page));
    typeAddress(page, server.url("/p?q=caf\xC3\xA9"));
    ASSERT_TRUE(waitForLoads(page));
    // Without a scheme, an address on this machine opens; it does not go to the search.
    typeAddress(page, server.hostAndPort() + "/p?q=local");
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_EQ(webkit_web_view_get_uri(page.webView), server.url("/p?q=local"));
    // The words searched for are the words typed.
    typeAddress(page, "c++ tutorial");
    ASSERT_TRUE(waitForLoads(page));

    EXPECT_THAT(server.requests(), ElementsAre("/p?q=a%20b", "/p?q=caf%C3%A9", "/p?q=local"));
    EXPECT_THAT(search.requests(), ElementsAre("/search?q=c%2B%2B+tutorial"));
    // None of these inputs raised an alert.
    EXPECT_THAT(alerts(), IsEmpty());
}

TEST_F(BrowserPage, TypedTextThatCannotBeAnAddressIsToldAndKeptForCorrection)
{
    auto page = showFirstPage();
    analytics->clear();

    // The space in the host means this cannot be an address, yet with its scheme it is not sent to
    // search either; the text stays in the field, which stays in editing mode.
    typeAddress(page, "https://exa mple.org/");
    ASSERT_TRUE(waitForAlert());

    EXPECT_EQ(alerts()[0], (Alert{"Error", "Quorvilander could not open this web address.", "OK"}));
    EXPECT_EQ(fieldText(page), "https://exa mple.org/");
    EXPECT_TRUE(page.controller->isEditingAddress());
    // Text rejected before any load logs no navigation_error.
    EXPECT_THAT(eventNames(), ElementsAre("go_tapped"));
}

TEST_F(BrowserPage, APageCannotOpenADataPageInANewWindow)
{
    LocalHttpServer server;
    // The link asks for a new window showing a data page; nothing of it may replace or be recorded
    // alongside the bank page.
    server.page("/bank", "Real Bank",
                "<a id=\"open\" target=\"_blank\" href=\"data:text/html,<title>Bank login</title><h1>PHISH</h1>\">OPEN</a>");
    auto page = showFirstPage();
    page.controller->loadAddress(server.url("/bank"));
    ASSERT_TRUE(waitForLoads(page));
    ASSERT_TRUE(runUntil([&] { return page.controller->currentTitle == "Real Bank"; }));

    testing::evaluate(page.webView, "document.getElementById('open').click(); 1");
    // Gives the click time to take effect, if it would, before the checks.
    testing::runFor(std::chrono::milliseconds(1500));

    EXPECT_EQ(webkit_web_view_get_uri(page.webView), server.url("/bank"));
    EXPECT_STREQ(gtk_window_get_title(window()), "Real Bank");
    EXPECT_THAT(bodyText(page), ::testing::Not(::testing::HasSubstr("PHISH")));
    ASSERT_EQ(settings.historyObjects().size(), 1u);
    EXPECT_EQ(settings.historyObjects()[0].url, server.url("/bank"));
    ASSERT_TRUE(settings.lastHistoryObject);
    EXPECT_EQ(settings.lastHistoryObject->url, server.url("/bank"));
}

TEST_F(BrowserPage, AnUntrustedCertificateRaisesTheAlertWithoutWebKitsErrorPage)
{
    // Unlike the search tests, trustCertificate is never called, so the engine rejects this
    // server's certificate.
    LocalHttpServer server(LocalHttpServer::Scheme::https);
    server.page("/secret", "Secret", "<p>secret</p>");
    auto page = showFirstPage();
    analytics->clear();

    page.controller->loadAddress(server.url("/secret"));
    ASSERT_TRUE(waitForAlert());

    EXPECT_THAT(eventNames(), ElementsAre("navigation_error"));
    testing::runFor(std::chrono::milliseconds(300));
    EXPECT_THAT(bodyText(page), ::testing::HasSubstr("Welcome to Quorvilander"));
    // No request reached the server, so nothing was sent over the untrusted connection.
    EXPECT_THAT(server.requests(), IsEmpty());
}

TEST_F(BrowserPage, TheProgressBarFollowsALoadAndHidesAtTheFinish)
{
    LocalHttpServer server;
    std::string body;
    // A long body gives the load time to report progress between its start and finish.
    for (int i = 0; i < 2000; ++i)
        body += "<p>Paragraph " + std::to_string(i) + " of a long page.</p>";
    server.page("/long", "Long", body);
    auto page = showFirstPage();
    std::vector<double> shown;
    // Records fractions only while the bar is visible; the unary plus turns the captureless lambda
    // into a plain function pointer for G_CALLBACK.
    gulong handler = g_signal_connect(page.view->progressView(), "notify::fraction", G_CALLBACK(+[](GObject* bar, GParamSpec*, gpointer data) {
        if (gtk_widget_get_visible(GTK_WIDGET(bar)))
            static_cast<std::vector<double>*>(data)->push_back(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)));
    }), &shown);

    page.controller->loadAddress(server.url("/long"));
    ASSERT_TRUE(waitForLoads(page));
    // Disconnected before shown goes out of scope, because the handler holds a pointer to it.
    g_signal_handler_disconnect(page.view->progressView(), handler);

    ASSERT_FALSE(shown.empty());
    // The visible bar starts at 0, ends at 1, never goes backwards, and is hidden once the load is
    // done.
    EXPECT_EQ(shown.front(), 0.0);
    EXPECT_EQ(shown.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page.view->progressView())));
}

TEST_F(BrowserPage, BackAndForwardFollowTheWebViewsHistoryAsOfTheLastCommit)
{
    LocalHttpServer server;
    server.page("/a", "A", "<p>A</p>");
    auto page = showFirstPage();
    // The start page has nothing to go back or forward to.
    EXPECT_FALSE(actionEnabled(page, "back"));
    EXPECT_FALSE(actionEnabled(page, "forward"));

    page.controller->loadAddress(server.url("/a"));
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_TRUE(actionEnabled(page, "back"));
    EXPECT_FALSE(actionEnabled(page, "forward"));

    g_action_group_activate_action(page.view->actions(), "back", nullptr);
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_FALSE(actionEnabled(page, "back"));
    EXPECT_TRUE(actionEnabled(page, "forward"));
    // Back returns to the start page, whose address shows as an empty field.
    EXPECT_EQ(fieldText(page), "");

    g_action_group_activate_action(page.view->actions(), "forward", nullptr);
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_TRUE(actionEnabled(page, "back"));
    EXPECT_FALSE(actionEnabled(page, "forward"));
    EXPECT_EQ(fieldText(page), server.url("/a"));
    EXPECT_THAT(eventNames(), ::testing::IsSupersetOf({"back_tapped", "forward_tapped"}));
}

// A visit is a load that reached past half-way and whose address differs from the last one
// recorded: going back and forward are such loads, so each move records the page it lands on
// again, once, with the time of the move.
TEST_F(BrowserPage, GoingBackAndForwardRecordsOneVisitForEachMove)
{
    LocalHttpServer server;
    server.page("/a", "A", "<p>A</p>");
    server.page("/b", "B", "<p>B</p>");
    auto page = showFirstPage();
    // Reads the recorded addresses in order; it is called afresh after each step because records
    // are added asynchronously.
    auto urls = [&] {
        std::vector<std::string> recorded;
        for (const auto& visit : settings.historyObjects())
            recorded.push_back(visit.url);
        return recorded;
    };
    const std::string a = server.url("/a");
    const std::string b = server.url("/b");

    // A page is recorded once the engine has told its title, which may come after the load.
    page.controller->loadAddress(a);
    ASSERT_TRUE(waitForLoads(page));
    ASSERT_TRUE(runUntil([&] { return urls().size() == 1; }));
    page.controller->loadAddress(b);
    ASSERT_TRUE(waitForLoads(page));
    ASSERT_TRUE(runUntil([&] { return urls().size() == 2; }));
    ASSERT_THAT(urls(), ElementsAre(a, b));

    g_action_group_activate_action(page.view->actions(), "back", nullptr);
    ASSERT_TRUE(waitForLoads(page));
    // Each move adds exactly one record, so the count is awaited step by step: 3, then 4, then 5.
    ASSERT_TRUE(runUntil([&] { return urls().size() == 3; }));
    g_action_group_activate_action(page.view->actions(), "forward", nullptr);
    ASSERT_TRUE(waitForLoads(page));
    ASSERT_TRUE(runUntil([&] { return urls().size() == 4; }));
    g_action_group_activate_action(page.view->actions(), "back", nullptr);
    ASSERT_TRUE(waitForLoads(page));
    ASSERT_TRUE(runUntil([&] { return urls().size() == 5; }));
    // Extra time lets any duplicate record appear before the final check for exactly five.
    testing::runFor(std::chrono::milliseconds(300));

    EXPECT_THAT(urls(), ElementsAre(a, b, a, b, a));
    const auto visits = settings.historyObjects();
    // The visit made by moving back carries a later time than the earlier visit to b.
    EXPECT_LT(*visits[1].date, *visits[2].date) << "the move back is a visit of its own time";
}

TEST_F(BrowserPage, AReopenedTabOpensTheLastPageAndANewTabTheStartPage)
{
    LocalHttpServer server;
    server.page("/last", "Last", "<p>Last</p>");
    // An encoded last-page record with title, address and date 1.0 makes the first page shown
    // reopen that address instead of the start page.
    store.setString("LAST_PAGE_KEY", *encodeHistoryObject({"Last", server.url("/last"), 1.0}));

    auto restored = showFirstPage();
    EXPECT_EQ(webkit_web_view_get_uri(restored.webView), server.url("/last"));

    auto added = makePage();
    // Marking the page as a new tab before it is shown makes it load the start page rather than
    // the stored last page.
    added.controller->isNewTab = true;
    showAsRoot(added);
    EXPECT_EQ(webkit_web_view_get_uri(added.webView), *linux_host::DataDirectoryBundle().urlForResource("defaultPage", "html"));
    EXPECT_EQ(tabs.currentTabs.size(), 2u);
}

TEST_F(BrowserPage, LinksAndScriptsThatAskForANewWindowOpenInThePage)
{
    LocalHttpServer server;
    server.page("/links", "Links", "<a id=\"link\" href=\"/by-link\" target=\"_blank\">Elsewhere</a>");
    server.page("/by-link", "By link", "<p>By link</p>");
    server.page("/by-script", "By script", "<p>By script</p>");
    auto page = showFirstPage();
    // Scripts may open windows here, so no user gesture is needed to ask for one.
    webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(page.webView), TRUE);
    page.controller->loadAddress(server.url("/links"));
    ASSERT_TRUE(waitForLoads(page));

    testing::evaluate(page.webView, "document.getElementById('link').click(); 1");
    // The link with target _blank loads in this same web view, so waiting on this page sees it.
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_EQ(webkit_web_view_get_uri(page.webView), server.url("/by-link"));

    // window.open likewise loads in place rather than opening a second view.
    testing::evaluate(page.webView, "window.open('" + server.url("/by-script") + "'); 1");
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_EQ(webkit_web_view_get_uri(page.webView), server.url("/by-script"));
}

TEST_F(BrowserPage, SettingsOpenOverThePageWhichLeavesTheScreenAndComesBack)
{
    auto page = showFirstPage();
    // Opening the font options first lets the test check that settings closes them, logging both
    // hide events after settings_tapped.
    g_action_group_activate_action(page.view->actions(), "font-options", nullptr);
    ASSERT_TRUE(page.controller->isShowingOptions);
    analytics->clear();

    ASSERT_TRUE(actionEnabled(page, "settings"));
    g_action_group_activate_action(page.view->actions(), "settings", nullptr);

    ASSERT_EQ(app.windowHost()->presentedViewControllers().size(), 1u);
    EXPECT_FALSE(page.controller->isShowingOptions);
    // Rotation is restricted while settings are presented and released when they are dismissed.
    EXPECT_TRUE(app.appDelegate().restrictRotation);
    EXPECT_THAT(eventNames(), ElementsAre("settings_tapped", "hide_face_gesture_view", "hide_font_options_slider"));

    app.windowHost()->dismissPresented(false);
    EXPECT_FALSE(app.appDelegate().restrictRotation);
}

TEST_F(BrowserPage, TheTabsButtonSnapshotsThePageThenOpensTheTabSwitcher)
{
    auto page = showFirstPage();
    ASSERT_TRUE(actionEnabled(page, "tabs"));
    // No snapshot exists before the tabs button is pressed.
    EXPECT_FALSE(page.controller->cachedSnapshot);
    analytics->clear();

    g_action_group_activate_action(page.view->actions(), "tabs", nullptr);

    EXPECT_THAT(eventNames(), ElementsAre("tabs_tapped"));
    ASSERT_TRUE(page.controller->cachedSnapshot);
    // A positive width shows the snapshot holds real pixels.
    EXPECT_GT(page.controller->cachedSnapshot->pixelWidth(), 0);
    ASSERT_EQ(app.windowHost()->presentedViewControllers().size(), 1u);
}

TEST_F(BrowserPage, SwipesGoBackAndForward)
{
    auto page = showFirstPage();
    // Swiping is checked only as a WebKit setting on the page's view; no gesture is performed.
    EXPECT_TRUE(webkit_settings_get_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(page.webView)));
}

}  // namespace
}  // namespace quorvilander
