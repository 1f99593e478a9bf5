#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/WebView.h"

namespace quorvilander {

// A load of one address.
struct UrlRequest {
    // The caching rules of the address's own protocol; the only policy the app asks for.
    enum class CachePolicy { useProtocolCachePolicy };

    std::string url;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    // Time allowed from the start of the load to its commit; a load that has not committed by
    // then ends as a provisional failure.
    std::chrono::milliseconds timeoutInterval{60'000};
};

// The layout a site is asked for.
enum class ContentMode { recommended, mobile, desktop };

struct WebpagePreferences {
    ContentMode preferredContentMode = ContentMode::recommended;
};

// A navigation the page is about to start (a link, a typed address, a script, a form).
struct NavigationAction {
    std::string url;
    // The page asked for a new window (a link with a target, window.open). Allowed, it opens in
    // this web view, where only addresses a page may open itself are loaded (http, https, and
    // file from a file page).
    bool targetsNewWindow = false;
};

// The answer to a navigation that has started: the server's response for a frame's document.
struct NavigationResponse {
    std::string url;
    bool isForMainFrame = true;
    // The status code, present for HTTP and HTTPS responses only.
    std::optional<int> httpStatusCode;
};

enum class NavigationActionPolicy { cancel, allow };
enum class NavigationResponsePolicy { cancel, allow };

// Why a load failed, as the engine classifies it. It names no host, address or page content: the
// engine's own message does (an unknown host's name, for one), so it is not carried.
struct NavigationError {
    // The error's domain and code as the engine gives them ("g-io-error-quark", 39).
    std::string domain;
    int code = 0;
    // A fixed text for the domain and code, the same for every load that fails that way.
    std::string description;

    friend bool operator==(const NavigationError&, const NavigationError&) = default;
};

// Receives the web view's navigation decisions and progress. Every call is on the main loop.
class WebViewNavigationDelegate {
public:
    virtual ~WebViewNavigationDelegate() = default;
    // May change `preferences` for this navigation.
    virtual NavigationActionPolicy decidePolicyForNavigationAction(const NavigationAction& action,
                                                                   WebpagePreferences& preferences) = 0;
    virtual NavigationResponsePolicy decidePolicyForNavigationResponse(const NavigationResponse& response) = 0;
    // The main frame began to show the new document.
    virtual void didCommitNavigation() = 0;
    virtual void didFinishNavigation() = 0;
    // The load ended before its commit: no connection, an unknown host, a blocked port, the
    // time-out, a response that was cancelled. Not called when the load was replaced by another one.
    virtual void didFailProvisionalNavigation(const std::optional<NavigationError>& error) = 0;
    // The load ended after its commit, before it finished (the connection broke off). Not called
    // when the load was replaced by another one.
    virtual void didFailNavigation(const std::optional<NavigationError>& error) = 0;
};

// A subscription to changes of a web view property. Invalidating it (or destroying it) stops the
// calls; invalidating twice is harmless.
class Observation {
public:
    virtual ~Observation() = default;
    virtual void invalidate() = 0;
};

// What the user filled into the page's forms, as the page reports it.
struct FilledForm {
    enum class Kind {
        // Nothing differs from what the page came with.
        none,
        // Filled values that the page can hand over and take back after a reload.
        keepable,
        // Filled values that cannot be put back into a reloaded page (a file chosen for upload).
        notKeepable,
    };
    Kind kind = Kind::none;
    // The filled values in the web view's own form, to be handed back to `unload`.
    std::string values;
};

struct ProgressChange {
    std::optional<double> newValue;
    std::optional<double> oldValue;
};

// The page's web view: loading, history moves, the page's title and address, the load progress,
// and the navigation callbacks. Main loop only.
class PageWebView : public WebView {
public:
    virtual void load(const UrlRequest& request) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    // Whether the web view's own back-forward list allows the move.
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;

    // The title of the committed page; nothing while the engine has not reported it yet. An
    // engine reports a page without a title element as the empty text.
    virtual std::optional<std::string> title() const = 0;
    // The address of the page shown (or being loaded), in absolute form.
    virtual std::optional<std::string> url() const = 0;
    // From 0 to 1 during a load.
    virtual double estimatedProgress() const = 0;

    // Calls the handler at each change of the estimated progress, with the new and old values.
    virtual std::unique_ptr<Observation> observeEstimatedProgress(std::function<void(const ProgressChange&)> handler) = 0;
    // Calls the handler each time the title changes (and once it becomes known for a page).
    virtual std::unique_ptr<Observation> observeTitle(std::function<void()> handler) = 0;

    // Held weakly.
    virtual void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) = 0;
    // Horizontal swipes (touch and touchpad) go back and forward.
    virtual void setAllowsBackForwardNavigationGestures(bool allowed) = 0;

    // Unloading a page that nobody sees: its engine view and web process go, and it keeps its
    // address, title and back-forward list. `restore` loads it again in place, at the same entry
    // of its back-forward list; the filled values given to `unload` go back into the page once it
    // has loaded. A move in the history, a load or a reload of an unloaded page restores it
    // first. While unloaded, `title` and `url` answer what the page showed, and scripts are dropped.
    //
    // Asks the page what the user filled in; the answer comes later on the main loop. A page that
    // cannot answer (busy, gone) counts as holding values that cannot be kept.
    virtual void readFilledForm(std::function<void(const FilledForm&)> answer) = 0;
    virtual void unload(const FilledForm& kept) = 0;
    virtual void restore() = 0;
    virtual bool isUnloaded() const = 0;
};

}  // namespace quorvilander
