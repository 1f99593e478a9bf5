/*
 * Tests the WebKitGTK-backed page web view against local servers, checking which navigation
 * delegate callbacks it makes for finished loads, time-outs, refused and blocked connections,
 * connections cut after commit, refused new windows and replaced loads, and how it reports titles,
 * progress and the user agent for each content mode. Each test's fixture builds a view inside a
 * presented 360 by 600 window and installs a RecordingNavigationDelegate that logs commits,
 * finishes and failures as strings and keeps every error and response. SilentServer accepts
 * connections and never answers; BreakingServer sends the start of a page and closes. Tests wait
 * for a log entry, then often run the loop longer to catch late callbacks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "linux/services/DataDirectoryBundle.h"
#include "linux/webkit/WebKitPageWebView.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"

namespace quorvilander {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::LocalHttpServer;
using testing::runFor;
using testing::runUntil;

// Writes down what the web view tells its page, and answers like the page: every action allowed
// in the chosen layout, main-frame HTTP errors cancelled.
class RecordingNavigationDelegate final : public WebViewNavigationDelegate {
public:
    // Entries in callback order, as "commit", "finish", "fail: <description>" or "fail after
    // commit: <description>"; tests compare against these exact strings.
    std::vector<std::string> log;
    // Every response seen, for the main frame and for subframes alike.
    std::vector<NavigationResponse> responses;
    // Written into the preferences of every navigation action; a test may change it between loads.
    ContentMode contentMode = ContentMode::mobile;

    NavigationActionPolicy decidePolicyForNavigationAction(const NavigationAction&, WebpagePreferences& preferences) override
    {
        preferences.preferredContentMode = contentMode;
        return NavigationActionPolicy::allow;
    }
    NavigationResponsePolicy decidePolicyForNavigationResponse(const NavigationResponse& response) override
    {
        responses.push_back(response);
        // Only a main-frame response with an HTTP status of 400 or more is cancelled; a subframe
        // 404 or a response without a status is allowed.
        const bool error = response.isForMainFrame && response.httpStatusCode && *response.httpStatusCode >= 400;
        return error ? NavigationResponsePolicy::cancel : NavigationResponsePolicy::allow;
    }
    void didCommitNavigation() override { log.push_back("commit"); }
    void didFinishNavigation() override { log.push_back("finish"); }
    void didFailProvisionalNavigation(const std::optional<NavigationError>& error) override
    {
        // "?" stands in the log when the view reports no error object.
        log.push_back("fail: " + (error ? error->description : std::string("?")));
        errors.push_back(error);
    }
    void didFailNavigation(const std::optional<NavigationError>& error) override
    {
        log.push_back("fail after commit: " + (error ? error->description : std::string("?")));
        errors.push_back(error);
    }
    // Errors from both failure callbacks in order, one for each failure entry in log.
    std::vector<std::optional<NavigationError>> errors;
};

class PageWebView : public ::testing::Test {
protected:
    PageWebView()
    {
        testing::requireDisplay();
        view = std::make_shared<linux_host::WebKitPageWebView>();
        window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_default_size(window, 360, 600);
        gtk_window_set_child(window, GTK_WIDGET(view->webView()));
        gtk_window_present(window);
        // The delegate is installed after the window is presented and before any load.
        view->setNavigationDelegate(delegate);
    }
    // The destructor body runs before the members go, so the window is destroyed while view still
    // holds the web view object.
    ~PageWebView() override { gtk_window_destroy(window); }

    // The 60-second default is long enough that only tests passing a shorter time-out see one.
    void load(const std::string& url, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        view->load(UrlRequest{url, UrlRequest::CachePolicy::useProtocolCachePolicy, timeout});
    }
    // True once entry appears anywhere in the log, not only last; false if runUntil gives up.
    bool waitForLog(const std::string& entry)
    {
        return runUntil([&] { return std::find(delegate->log.begin(), delegate->log.end(), entry) != delegate->log.end(); });
    }

    // A port that accepts connections and never answers.
    struct SilentServer {
        SilentServer()
        {
            // Bound to loopback port 0 so the system picks a free port, and listened on but never
            // accepted from, so a client connects yet no byte comes back.
            socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
            GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
            GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
            g_socket_bind(socket, any, TRUE, nullptr);
            g_socket_listen(socket, nullptr);
            // Reads back the port the system picked.
            GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
            port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
            // Only the socket is kept; the address objects are released here.
            g_object_unref(bound);
            g_object_unref(any);
            g_object_unref(loopback);
        }
        ~SilentServer()
        {
            g_socket_close(socket, nullptr);
            g_object_unref(socket);
        }
        std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
        GSocket* socket = nullptr;
        int port = 0;
    };

    // Answers every connection with the start of a page that promises to be much longer, then
    // closes it.
    struct BreakingServer {
        BreakingServer()
        {
            // The socket service accepts connections on the main loop and emits incoming for each
            // one.
            service = g_socket_service_new();
            GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
            GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
            GSocketAddress* bound = nullptr;
            // bound receives the address actually used; if adding the address fails it stays null
            // and port stays 0.
            g_socket_listener_add_address(G_SOCKET_LISTENER(service), any, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                          nullptr, &bound, nullptr);
            if (bound) {
                port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
                g_object_unref(bound);
            }
            g_object_unref(any);
            g_object_unref(loopback);
            g_signal_connect(service, "incoming", G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer) {
                GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
                // The header promises 1,000,000 bytes but only the markup start and 20,000 filler
                // bytes follow, so the engine commits and then sees the connection end short.
                std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000000\r\n\r\n"
                                     "<html><head><title>Cut</title></head><body>";
                answer += std::string(20000, 'x');
                g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
                g_output_stream_flush(out, nullptr, nullptr);
                // Give the engine the start of the page before the connection goes.
                g_timeout_add_once(300, +[](gpointer data) {
                    g_io_stream_close(G_IO_STREAM(data), nullptr, nullptr);
                    g_object_unref(data);
                }, g_object_ref(connection));
                return TRUE;
            }), nullptr);
        }
        ~BreakingServer()
        {
            // Stops accepting, closes the listening sockets, then drops the service.
            g_socket_service_stop(service);
            g_socket_listener_close(G_SOCKET_LISTENER(service));
            g_object_unref(service);
        }
        std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/cut"; }
        GSocketService* service = nullptr;
        guint16 port = 0;
    };

    std::shared_ptr<linux_host::WebKitPageWebView> view;
    std::shared_ptr<RecordingNavigationDelegate> delegate = std::make_shared<RecordingNavigationDelegate>();
    GtkWindow* window = nullptr;
};

// When the time-out passes, the engine may not have begun the load at all: the first load of a
// view waits for a new web process, which on a busy machine takes longer than a short time-out.
struct TimeOutCase {
    const char* name;
    std::chrono::milliseconds timeout;
    // A page loaded first, so that the web process runs and the engine begins the next load at once.
    bool engineRunning;
};

// Lets gtest print a case by its name.
void PrintTo(const TimeOutCase& timeOutCase, std::ostream* out)
{
    *out << timeOutCase.name;
}

class PageWebViewTimeOut : public PageWebView, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(PageWebViewTimeOut, ALoadThatDoesNotCommitInTimeEndsAsAProvisionalFailure)
{
    // The preliminary page must finish and the log is cleared, so only the timed-out load is
    // checked below.
    if (GetParam().engineRunning) {
        LocalHttpServer server;
        server.page("/first", "First", "<p>First</p>");
        load(server.url("/first"));
        ASSERT_TRUE(waitForLog("finish"));
        delegate->log.clear();
    }
    SilentServer silent;
    load(silent.url(), GetParam().timeout);

    ASSERT_TRUE(waitForLog("fail: The request timed out."));
    // A late word from the engine about the stopped load would come now.
    runFor(std::chrono::milliseconds(1000));
    // Exactly one entry: no commit, no finish and no second failure from the stopped load.
    EXPECT_THAT(delegate->log, ElementsAre("fail: The request timed out."));
}

// One case uses 1 ms on a fresh view, the other 800 ms after a page has loaded.
INSTANTIATE_TEST_SUITE_P(
    Engine, PageWebViewTimeOut,
    ::testing::Values(TimeOutCase{"before the engine has begun the load", std::chrono::milliseconds(1), false},
                      TimeOutCase{"while the engine loads", std::chrono::milliseconds(800), true}),
    [](const ::testing::TestParamInfo<TimeOutCase>& info) {
        // Parameter names must be identifiers, so fixed names are returned instead of the readable
        // case names.
        return info.param.engineRunning ? std::string("WhileTheEngineLoads") : std::string("BeforeTheEngineHasBegunTheLoad");
    });

TEST_F(PageWebView, AFailureIsReportedByDomainAndCodeWithoutTheEnginesMessage)
{
    // The test expects nothing to be listening on this port, so the connection is refused.
    const std::string refused = "http://127.0.0.1:" + std::to_string(testing::closedLocalPort()) + "/";
    load(refused);
    ASSERT_TRUE(runUntil([&] { return !delegate->errors.empty(); }));

    ASSERT_TRUE(delegate->errors[0]);
    // The whole NavigationError is compared: the GIO error quark's name, the GIO code and the
    // description.
    EXPECT_EQ(*delegate->errors[0], (NavigationError{"g-io-error-quark", G_IO_ERROR_CONNECTION_REFUSED,
                                                     "The connection was refused"}));
    // A single provisional failure, with no commit before it.
    EXPECT_THAT(delegate->log, ElementsAre("fail: The connection was refused"));
}

TEST_F(PageWebView, ABlockedPortIsAFailure)
{
    // Port 9 (discard) is one the engine never connects to.
    load("http://127.0.0.1:9/");
    // The log is printed if the expected failure never comes.
    ASSERT_TRUE(waitForLog("fail: The port is blocked")) << ::testing::PrintToString(delegate->log);
    ASSERT_TRUE(delegate->errors[0]);
    EXPECT_EQ(delegate->errors[0]->domain, "WebKitPolicyError");
    EXPECT_EQ(delegate->errors[0]->code, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT);
    // The engine shows an empty page in its place; for the page that is no commit and no finish.
    runFor(std::chrono::milliseconds(500));
    EXPECT_THAT(delegate->log, ElementsAre("fail: The port is blocked"));
    // The empty page the engine shows in its place gives the view no title.
    EXPECT_EQ(view->title(), std::nullopt);
}

TEST_F(PageWebView, ALoadThatBreaksOffAfterItsCommitIsAFailure)
{
    // Promises a long page, sends its start and closes the connection.
    BreakingServer server;
    load(server.url());
    // Any error ends the wait; the log must then show a commit first, a failure after commit
    // second, and never a finish.
    ASSERT_TRUE(runUntil([&] { return !delegate->errors.empty(); })) << ::testing::PrintToString(delegate->log);
    ASSERT_GE(delegate->log.size(), 2u);
    EXPECT_EQ(delegate->log[0], "commit");
    EXPECT_THAT(delegate->log[1], ::testing::StartsWith("fail after commit: "));
    EXPECT_THAT(delegate->log, ::testing::Not(Contains("finish")));
}

// The name doubles as the test's suffix and its printed form.
struct NewWindowCase {
    const char* name;
    // The script that asks for a new window from the opening page.
    std::string script;
};

void PrintTo(const NewWindowCase& given, std::ostream* out) { *out << given.name; }

class RefusedNewWindow : public PageWebView, public ::testing::WithParamInterface<NewWindowCase> {};

// A page may not open these itself, so a new window for them must not open them here either.
TEST_P(RefusedNewWindow, LoadsNothing)
{
    LocalHttpServer server;
    server.page("/opener", "Opener", "<a id=\"link\" href=\"/\">link</a>");
    // Lets script calls to window.open reach the view's new-window handling instead of being
    // stopped by the settings.
    webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view->webView()), TRUE);
    load(server.url("/opener"));
    ASSERT_TRUE(waitForLog("finish"));
    delegate->log.clear();

    // The trailing "; 1" gives the evaluated script a result; the wait after it leaves time for
    // any load to start.
    testing::evaluate(view->webView(), GetParam().script + "; 1");
    runFor(std::chrono::milliseconds(1500));

    // Nothing was logged and the opener's address and title are unchanged.
    EXPECT_THAT(delegate->log, ::testing::IsEmpty());
    EXPECT_EQ(webkit_web_view_get_uri(view->webView()), server.url("/opener"));
    EXPECT_EQ(view->title(), "Opener");
}

// Points the page's link at href with a _blank target and clicks it; href is spliced in as a
// JavaScript expression, so callers pass it quoted.
std::string clickLink(const std::string& href)
{
    return "var a = document.getElementById('link'); a.target = '_blank'; a.href = " + href + "; a.click()";
}

// Seven targets: data by link and by script, a javascript link, a blob by script, a file link from
// a web page, about:blank and an ftp link.
INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedNewWindow,
    ::testing::Values(
        NewWindowCase{"DataLink", clickLink("'data:text/html,<title>Bank login</title><h1>PHISH</h1>'")},
        NewWindowCase{"DataByScript", "window.open('data:text/html,<title>Bank login</title><h1>PHISH</h1>')"},
        NewWindowCase{"JavascriptLink", clickLink("'javascript:document.title=\\'Bank login\\''")},
        NewWindowCase{"BlobByScript",
                      "window.open(URL.createObjectURL(new Blob(['<title>Bank login</title><h1>PHISH</h1>'], "
                      "{type: 'text/html'})))"},
        NewWindowCase{"FileFromAWebPage", clickLink("'file:///etc/hostname'")},
        NewWindowCase{"AboutPage", clickLink("'about:blank'")},
        NewWindowCase{"OtherScheme", clickLink("'ftp://127.0.0.1/'")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageWebView, NewWindowsForWebAddressesAndFromFilePagesForFilesOpenHere)
{
    LocalHttpServer server;
    server.page("/target", "Target", "<p>Target</p>");
    webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view->webView()), TRUE);
    testing::TempDir pages;
    const auto writePage = [&](const std::string& name, const std::string& html) {
        std::ofstream(pages.path() / name) << html;
        g_autofree char* uri = g_filename_to_uri((pages.path() / name).c_str(), nullptr, nullptr);
        return std::string(uri);
    };
    const std::string second = writePage("second.html", "<title>Second</title><p>Second</p>");
    const std::string first = writePage("first.html", "<title>First</title><a id=\"link\" href=\"" + second + "\">next</a>");

    load(first);
    ASSERT_TRUE(waitForLog("finish"));
    testing::evaluate(view->webView(), "var a = document.getElementById('link'); a.target = '_blank'; a.click(); 1");
    // The file opened from a file page replaces the current page in this view.
    ASSERT_TRUE(runUntil([&] { return webkit_web_view_get_uri(view->webView()) == second; }));

    delegate->log.clear();
    // A web address opened by script loads here as well.
    testing::evaluate(view->webView(), "window.open('" + server.url("/target") + "'); 1");
    ASSERT_TRUE(waitForLog("finish"));
    EXPECT_EQ(webkit_web_view_get_uri(view->webView()), server.url("/target"));
}

TEST_F(PageWebView, ALoadReplacedByAnotherIsNoFailureAndItsTimeOutIsGone)
{
    LocalHttpServer server;
    server.page("/next", "Next", "<p>Next</p>");
    SilentServer silent;
    // The first time-out leaves room for a slow, loaded machine to start the second load well
    // before it; the wait afterwards outlasts it.
    load(silent.url(), std::chrono::milliseconds(2000));
    runFor(std::chrono::milliseconds(100));

    load(server.url("/next"));
    ASSERT_TRUE(waitForLog("finish"));
    runFor(std::chrono::milliseconds(2500));

    // Exactly the second load's commit and finish; the first load's time-out added no failure.
    EXPECT_THAT(delegate->log, ElementsAre("commit", "finish"));
}

TEST_F(PageWebView, TheTitleIsKnownOnlyOnceTheEngineHasReportedItForTheNewPage)
{
    LocalHttpServer server;
    server.page("/titled", "Titled", "<p>Text</p>");
    server.route("/untitled", {200, "text/html; charset=utf-8", "<html><body><p>No title</p></body></html>", {}});
    int titleReports = 0;
    // Counts title reports until the observation is invalidated.
    auto observation = view->observeTitle([&] { ++titleReports; });

    load(server.url("/titled"));
    ASSERT_TRUE(runUntil([&] { return view->title() == "Titled"; }));
    EXPECT_GE(titleReports, 1);

    titleReports = 0;
    delegate->log.clear();
    load(server.url("/untitled"));
    ASSERT_TRUE(waitForLog("commit"));
    // Right after the commit the old page's title is gone and the new one is not yet known.
    EXPECT_EQ(view->title(), std::nullopt);
    ASSERT_TRUE(runUntil([&] { return view->title().has_value(); }));
    // A page without a title element reports an empty string, in exactly one report.
    EXPECT_EQ(view->title(), "");
    EXPECT_EQ(titleReports, 1);

    observation->invalidate();
    delegate->log.clear();
    load(server.url("/titled"));
    ASSERT_TRUE(runUntil([&] { return view->title() == "Titled"; }));
    // After invalidate no report arrives, so the count stays at 1.
    EXPECT_EQ(titleReports, 1);
}

TEST_F(PageWebView, ResponsesCarryTheirFrameAndOnlyHttpResponsesAStatus)
{
    LocalHttpServer server;
    server.page("/framed", "Framed", "<iframe src=\"/absent\"></iframe>");
    load(server.url("/framed"));
    ASSERT_TRUE(waitForLog("finish"));
    // The bundled default page is loaded from the data directory, not over HTTP.
    auto startPage = linux_host::DataDirectoryBundle().urlForResource("defaultPage", "html");
    ASSERT_TRUE(startPage);
    load(*startPage);
    // Four log entries mean both loads committed and finished.
    ASSERT_TRUE(runUntil([&] { return delegate->log.size() >= 4; }));

    // Three responses: the main page with 200, the iframe's missing page with 404, and the local
    // start page with no status.
    ASSERT_EQ(delegate->responses.size(), 3u);
    EXPECT_TRUE(delegate->responses[0].isForMainFrame);
    EXPECT_EQ(delegate->responses[0].httpStatusCode, 200);
    // The frame's missing page is the frame's business: allowed, and the page still finishes.
    EXPECT_FALSE(delegate->responses[1].isForMainFrame);
    EXPECT_EQ(delegate->responses[1].httpStatusCode, 404);
    EXPECT_EQ(delegate->responses[2].url, *startPage);
    EXPECT_EQ(delegate->responses[2].httpStatusCode, std::nullopt);
    EXPECT_THAT(delegate->log, ElementsAre("commit", "finish", "commit", "finish"));
}

TEST_F(PageWebView, TheMobileLayoutIsAskedForWithAMobileUserAgent)
{
    LocalHttpServer server;
    server.page("/agent", "Agent", "<p>Agent</p>");
    load(server.url("/agent"));
    ASSERT_TRUE(waitForLog("finish"));
    EXPECT_THAT(testing::evaluate(view->webView(), "navigator.userAgent"), HasSubstr("Mobile"));

    // The recommended content mode takes effect on the next load, whose user agent lacks "Mobile".
    delegate->contentMode = ContentMode::recommended;
    delegate->log.clear();
    load(server.url("/agent"));
    ASSERT_TRUE(waitForLog("finish"));
    EXPECT_THAT(testing::evaluate(view->webView(), "navigator.userAgent"), ::testing::Not(HasSubstr("Mobile")));
}

TEST_F(PageWebView, ProgressReportsCarryTheNewAndTheOldValue)
{
    LocalHttpServer server;
    server.page("/page", "Page", "<p>Page</p>");
    std::vector<ProgressChange> changes;
    auto observation = view->observeEstimatedProgress([&](const ProgressChange& change) { changes.push_back(change); });

    load(server.url("/page"));
    ASSERT_TRUE(waitForLog("finish"));

    ASSERT_GE(changes.size(), 2u);
    // The last change reaches 1.0, and each change's old value equals the previous new value, so
    // none is skipped.
    EXPECT_EQ(changes.back().newValue, 1.0);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_EQ(changes[i].oldValue, changes[i - 1].newValue);
}

}  // namespace
}  // namespace quorvilander
