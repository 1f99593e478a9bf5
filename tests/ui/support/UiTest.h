#pragma once

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvilander::testing {

// Initialises GTK once for the test program; fails the test when there is no display.
void requireDisplay();

// Runs the GLib main loop until the condition holds or the time is up. True when it held.
bool runUntil(const std::function<bool()>& condition,
              std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the main loop until the view is done with its load: full progress and no longer loading,
// whether the load ended before the call (a page made ahead of time) or ends during it.
bool waitUntilLoaded(WebKitWebView* view, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Counts the loads a web view finishes (load-changed with WEBKIT_LOAD_FINISHED) and failures.
class LoadWatcher {
public:
    explicit LoadWatcher(WebKitWebView* view);
    ~LoadWatcher();
    LoadWatcher(const LoadWatcher&) = delete;
    LoadWatcher& operator=(const LoadWatcher&) = delete;
    int finished() const { return finished_; }
    int failed() const { return failed_; }
    // Runs the main loop until `count` loads have finished in all.
    bool waitForFinished(int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    WebKitWebView* view_;
    gulong changedHandler_ = 0;
    gulong failedHandler_ = 0;
    int finished_ = 0;
    int failed_ = 0;
};

// Runs a script in the page and returns its result as text (JSON for objects); empty on error.
// With a world name, the script runs in that script world (its own globals, the page's DOM).
std::string evaluate(WebKitWebView* view, const std::string& script, const char* world = nullptr);

// The processes of this process's tree (its children, theirs, ...) whose name is the WebKit web
// process's. The network process and the sandbox's helpers do not count. -1 without /proc.
int webProcessesInTree();

// Runs the main loop for a while (animations, deferred work).
void runFor(std::chrono::milliseconds duration);

// Runs the main loop until the widget's window has painted a frame (a screenshot shows what was
// last painted).
void waitForPaint(GtkWidget* widget);

// How many different colours the picture has.
std::size_t colourCount(GdkTexture* texture);
// Runs the main loop until the widget has been drawn with text in it (text makes many colours),
// e.g. a web view whose page has been painted. True when it was.
bool waitForDrawnText(GtkWidget* widget);

// The widget itself or its first descendant (depth first) of the type; nullptr when none is.
GtkWidget* findDescendant(GtkWidget* widget, GType type);

// Saves a screenshot of the widget to $QUORVILANDER_SCREENSHOTS (or the temp dir) as NAME.png and
// returns the path; empty when it could not be written.
std::string saveScreenshot(GtkWidget* widget, const std::string& name);

// Resizes the shown window so that its content (the window's child, what a screenshot of the
// app should show) is this wide and high. An X server without compositing frames GTK windows
// with a border (style "solid-csd") that the window's size includes; this takes it into account.
// True when the size was reached.
bool resizeWindowContent(GtkWindow* window, int width, int height);

// The first widget at or below `root` (depth first) that matches, or nullptr.
GtkWidget* findWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& match);
// Every widget at or below `root` that matches, depth first.
std::vector<GtkWidget*> findWidgets(GtkWidget* root, const std::function<bool(GtkWidget*)>& match);
// A label or button below `root` that shows exactly this text, or nullptr.
GtkWidget* findWithText(GtkWidget* root, const std::string& text);
// The toplevel windows of the type (e.g. ADW_TYPE_MESSAGE_DIALOG) that are shown.
std::vector<GtkWindow*> visibleToplevels(GType type);

// A port on 127.0.0.1 on which nothing listens (something did a moment ago).
int closedLocalPort();

// An HTTP server on 127.0.0.1 (ephemeral port) inside the test process, served by the main loop.
// With `Scheme::https` it speaks TLS with the self-signed certificate of the test data; a web view
// accepts it once `trustCertificate` has been called for it.
class LocalHttpServer {
public:
    enum class Scheme { http, https };

    struct Response {
        unsigned status = 200;
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::map<std::string, std::string> headers;
    };

    explicit LocalHttpServer(Scheme scheme = Scheme::http);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Answers requests for the path (without query) with the response.
    void route(const std::string& path, Response response);
    // Answers with an HTML page of that title and body.
    void page(const std::string& path, const std::string& title, const std::string& bodyHtml);
    // "http://127.0.0.1:PORT" (or "https://...") followed by the path.
    std::string url(const std::string& path) const;
    // Lets the web view's network session accept this server's certificate.
    void trustCertificate(WebKitWebView* view) const;
    // "127.0.0.1:PORT"
    std::string hostAndPort() const;
    // Paths with query ("/search?q=a+b") of the requests served so far, in order.
    std::vector<std::string> requests() const;

private:
    static void handle(SoupServer*, SoupServerMessage*, const char* path, GHashTable*, gpointer self);

    SoupServer* server_ = nullptr;
    Scheme scheme_;
    GTlsCertificate* certificate_ = nullptr;
    unsigned port_ = 0;
    std::map<std::string, Response> routes_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace quorvilander::testing
