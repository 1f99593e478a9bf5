#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linux/services/DataDirectoryBundle.h"
#include "linux/webkit/WebKitPageWebView.h"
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
    std::vector<std::string> log;
    std::vector<NavigationResponse> responses;
    ContentMode contentMode = ContentMode::mobile;

    NavigationActionPolicy decidePolicyForNavigationAction(const NavigationAction&, WebpagePreferences& preferences) override
    {
        preferences.preferredContentMode = contentMode;
        return NavigationActionPolicy::allow;
    }
    NavigationResponsePolicy decidePolicyForNavigationResponse(const NavigationResponse& response) override
    {
        responses.push_back(response);
        const bool error = response.isForMainFrame && response.httpStatusCode && *response.httpStatusCode >= 400;
        return error ? NavigationResponsePolicy::cancel : NavigationResponsePolicy::allow;
    }
    void didCommitNavigation() override { log.push_back("commit"); }
    void didFinishNavigation() override { log.push_back("finish"); }
    void didFailProvisionalNavigation(const std::optional<NavigationError>& error) override
    {
        log.push_back("fail: " + (error ? error->localizedDescription : std::string("?")));
    }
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
        view->setNavigationDelegate(delegate);
    }
    ~PageWebView() override { gtk_window_destroy(window); }

    void load(const std::string& url, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        view->load(UrlRequest{url, UrlRequest::CachePolicy::useProtocolCachePolicy, timeout});
    }
    bool waitForLog(const std::string& entry)
    {
        return runUntil([&] { return std::find(delegate->log.begin(), delegate->log.end(), entry) != delegate->log.end(); });
    }

    // A port that accepts connections and never answers.
    struct SilentServer {
        SilentServer()
        {
            socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
            GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
            GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
            g_socket_bind(socket, any, TRUE, nullptr);
            g_socket_listen(socket, nullptr);
            GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
            port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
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

void PrintTo(const TimeOutCase& timeOutCase, std::ostream* out)
{
    *out << timeOutCase.name;
}

class PageWebViewTimeOut : public PageWebView, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(PageWebViewTimeOut, ALoadThatDoesNotCommitInTimeEndsAsAProvisionalFailure)
{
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
    EXPECT_THAT(delegate->log, ElementsAre("fail: The request timed out."));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, PageWebViewTimeOut,
    ::testing::Values(TimeOutCase{"before the engine has begun the load", std::chrono::milliseconds(1), false},
                      TimeOutCase{"while the engine loads", std::chrono::milliseconds(800), true}),
    [](const ::testing::TestParamInfo<TimeOutCase>& info) {
        return info.param.engineRunning ? std::string("WhileTheEngineLoads") : std::string("BeforeTheEngineHasBegunTheLoad");
    });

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

    EXPECT_THAT(delegate->log, ElementsAre("commit", "finish"));
}

TEST_F(PageWebView, TheTitleIsKnownOnlyOnceTheEngineHasReportedItForTheNewPage)
{
    LocalHttpServer server;
    server.page("/titled", "Titled", "<p>Text</p>");
    server.route("/untitled", {200, "text/html; charset=utf-8", "<html><body><p>No title</p></body></html>", {}});
    int titleReports = 0;
    auto observation = view->observeTitle([&] { ++titleReports; });

    load(server.url("/titled"));
    ASSERT_TRUE(runUntil([&] { return view->title() == "Titled"; }));
    EXPECT_GE(titleReports, 1);

    titleReports = 0;
    delegate->log.clear();
    load(server.url("/untitled"));
    ASSERT_TRUE(waitForLog("commit"));
    EXPECT_EQ(view->title(), std::nullopt);
    ASSERT_TRUE(runUntil([&] { return view->title().has_value(); }));
    EXPECT_EQ(view->title(), "");
    EXPECT_EQ(titleReports, 1);

    observation->invalidate();
    delegate->log.clear();
    load(server.url("/titled"));
    ASSERT_TRUE(runUntil([&] { return view->title() == "Titled"; }));
    EXPECT_EQ(titleReports, 1);
}

TEST_F(PageWebView, ResponsesCarryTheirFrameAndOnlyHttpResponsesAStatus)
{
    LocalHttpServer server;
    server.page("/framed", "Framed", "<iframe src=\"/absent\"></iframe>");
    load(server.url("/framed"));
    ASSERT_TRUE(waitForLog("finish"));
    auto startPage = linux_host::DataDirectoryBundle().urlForResource("defaultPage", "html");
    ASSERT_TRUE(startPage);
    load(*startPage);
    ASSERT_TRUE(runUntil([&] { return delegate->log.size() >= 4; }));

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
    EXPECT_EQ(changes.back().newValue, 1.0);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_EQ(changes[i].oldValue, changes[i - 1].newValue);
}

}  // namespace
}  // namespace quorvilander
