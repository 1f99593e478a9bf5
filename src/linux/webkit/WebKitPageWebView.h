#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/services/GObjectPtr.h"
#include "linux/webkit/WebKitView.h"
#include "platform/ObserverList.h"
#include "platform/PageWebView.h"

namespace quorvilander::linux_host {

// A browser page's web view on WebKitGTK: the text-size web view with loading, history moves,
// the navigation decisions and callbacks, progress and title observation on top.
//
// How WebKitGTK's reports become the page's callbacks:
// - Loads started by `load` end as a provisional failure when they have not committed within the
//   request's time-out (WebKitGTK has no time-out of its own), also when the engine has not even
//   begun them by then.
// - WebKit's own error pages never show: every failure is answered here.
// - A load replaced by another one (WebKit cancels it) is no failure.
// - A request for a new window (a link with a target, a script opening a window) that the
//   delegate allows loads in this view when a page could open its address itself: http and
//   https, and file from a file page. Any other (data:, javascript:, blob:, about:, other schemes)
//   and one without an address are dropped: nothing loads.
// - A failed load is reported with the error's domain, code and fixed words for the code, never
//   the engine's message (which names the host); a failure after the commit is reported too.
// - An address the engine refuses outright (a blocked port) is not failed by the engine: it
//   commits an empty page (about:blank) in its place. That commit is reported as a provisional
//   failure, and the empty page is neither committed nor finished for the page.
// - The mobile content mode is a mobile user agent (WebKitGTK has no content modes).
// - WebKitGTK reports the title shortly after the load finished. `title()` is empty from the
//   start of a load until the engine has reported the new page's title; for a page whose title
//   is empty the engine reports nothing, so once the load has finished the view asks the page
//   (messages from the page arrive in order, so the answer comes after any title report) and
//   then counts the title as reported.
// - Unloading keeps the engine's session state (the back-forward list with each entry's address,
//   title and scroll position), the address and the title, and destroys the engine view, which
//   ends its web process. Restoring makes a new engine view, restores the session state into it
//   and goes to its current entry; the owner of the widget puts the new view in place of the old
//   (`webView()` is null while unloaded). The page's filled values are read by a script in the
//   app's script world: text fields and text areas whose value differs from the default, choices
//   whose checked or selected state does, and editable areas the user typed into (an input
//   listener installed at the start of each document notes them). Forms inside frames are not
//   seen.
class WebKitPageWebView final : public PageWebView {
public:
    WebKitPageWebView();
    ~WebKitPageWebView() override;
    WebKitPageWebView(const WebKitPageWebView&) = delete;
    WebKitPageWebView& operator=(const WebKitPageWebView&) = delete;

    // The engine's view; null while the page is unloaded.
    WebKitWebView* webView() const { return base_ ? base_->webView() : nullptr; }

    void evaluateJavaScript(const std::string& script) override;
    void load(const UrlRequest& request) override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    std::optional<std::string> title() const override;
    std::optional<std::string> url() const override;
    double estimatedProgress() const override;
    std::unique_ptr<Observation> observeEstimatedProgress(std::function<void(const ProgressChange&)> handler) override;
    std::unique_ptr<Observation> observeTitle(std::function<void()> handler) override;
    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) override;
    void setAllowsBackForwardNavigationGestures(bool allowed) override;
    void readFilledForm(std::function<void(const FilledForm&)> answer) override;
    void unload(const FilledForm& kept) override;
    void restore() override;
    bool isUnloaded() const override { return !base_; }

    // The description of a load that ran out of time.
    static constexpr const char* timeoutDescription = "The request timed out.";

private:
    // Makes the engine view and connects to it.
    void createView();
    // Disconnects from the engine view, stops it and ends its web process.
    void destroyView();
    void putBackFilledForm();
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError*, gpointer self);
    static void onProgressChanged(GObject*, GParamSpec*, gpointer self);
    static void onTitleChanged(GObject*, GParamSpec*, gpointer self);
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self);

    bool decideNavigation(WebKitNavigationPolicyDecision* decision, bool newWindow);
    // Asks the delegate about a request for a new window; allowed, the request loads here.
    bool openNewWindowRequestHere(WebKitURIRequest* request);
    // Whether the page shown may open the address in a navigation of its own.
    bool mayOpenHere(const char* target) const;
    void decideResponse(WebKitResponsePolicyDecision* decision);
    void applyContentMode(ContentMode mode);
    void startTimeout(std::chrono::milliseconds timeout);
    void loadTimedOut();
    void cancelTimeout();
    // How a load that ran out of time is reported, whether or not the engine had begun it.
    static NavigationError timeoutError();
    void askPageForTitle();
    // The refusal the engine showed as an empty page in place of the started load, if it did.
    std::optional<NavigationError> replacedByEmptyPage() const;

    std::unique_ptr<WebKitView> base_;
    std::weak_ptr<WebViewNavigationDelegate> delegate_;
    ObserverList<const ProgressChange&> progressObservers_;
    ObserverList<> titleObservers_;
    std::vector<gulong> handlers_;
    std::string desktopUserAgent_;
    guint timeoutSource_ = 0;
    bool timedOut_ = false;
    // Between the start of a load and its commit or failure.
    bool provisional_ = false;
    bool loadFailed_ = false;
    // The address the current load was started for.
    std::string startedUri_;
    bool titleKnown_ = false;
    // Counts commits, so that a late answer about an earlier page changes nothing.
    std::uint64_t commitCount_ = 0;
    double lastProgress_ = 0;
    GObjectPtr<GCancellable> titleQuery_;
    bool gesturesAllowed_ = false;
    // Kept while unloaded: the back-forward list, and what the page showed.
    struct SessionStateUnref {
        void operator()(WebKitWebViewSessionState* state) const { webkit_web_view_session_state_unref(state); }
    };
    std::unique_ptr<WebKitWebViewSessionState, SessionStateUnref> sessionState_;
    std::optional<std::string> keptUrl_;
    std::optional<std::string> keptTitle_;
    // Filled values to put back once the restored page has loaded.
    std::string pendingFormValues_;
    // Callbacks that may outlive this object hold this weakly.
    std::shared_ptr<WebKitPageWebView*> self_ = std::make_shared<WebKitPageWebView*>(this);
};

}  // namespace quorvilander::linux_host
