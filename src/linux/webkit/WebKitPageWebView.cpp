#include "linux/webkit/WebKitPageWebView.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "linux/services/StartupTrace.h"

namespace quorvilander::linux_host {

namespace {

// The user agent for the mobile layout: the engine's own, marked as a mobile browser the way
// sites look for it.
std::string mobileUserAgent(const std::string& userAgent)
{
    constexpr std::string_view mark = "Mobile";
    if (userAgent.find(mark) != std::string::npos)
        return userAgent;
    const auto safari = userAgent.find("Safari/");
    if (safari == std::string::npos)
        return userAgent + " " + std::string(mark);
    return userAgent.substr(0, safari) + std::string(mark) + " " + userAgent.substr(safari);
}

bool isHttpAddress(std::string_view uri)
{
    return uri.starts_with("http://") || uri.starts_with("https://");
}

// The scheme of an address in lower case, or nothing when it has none.
std::optional<std::string> schemeOf(const char* uri)
{
    if (!uri)
        return std::nullopt;
    g_autofree char* scheme = g_uri_parse_scheme(uri);
    if (!scheme)
        return std::nullopt;
    g_autofree char* lower = g_ascii_strdown(scheme, -1);
    return std::string(lower);
}

// Fixed words for the ways a load fails; the engine's own message names the host or the address.
std::string describe(const GError* error)
{
    struct Known {
        GQuark domain;
        int code;
        const char* description;
    };
    const Known known[] = {
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "The load failed"},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, "The connection failed"},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, "The address's scheme is not supported"},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "The load was cancelled"},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, "The file does not exist"},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FAILED, "The load was refused"},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, "The content cannot be shown"},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, "The address cannot be shown"},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, "The response was not shown"},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, "The port is blocked"},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, WebKitPageWebView::timeoutDescription},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "The connection was refused"},
        {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, "The host cannot be reached"},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "The network cannot be reached"},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "The connection was closed"},
        {G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, "The connection was closed"},
        {G_IO_ERROR, G_IO_ERROR_PROXY_FAILED, "The proxy failed"},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "The host name was not found"},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, "The host name could not be looked up"},
    };
    for (const Known& entry : known) {
        if (error->domain == entry.domain && error->code == entry.code)
            return entry.description;
    }
    if (error->domain == G_TLS_ERROR)
        return "The secure connection failed";
    return "Another failure";
}

NavigationError navigationError(const GError* error)
{
    const char* domain = g_quark_to_string(error->domain);
    return NavigationError{domain ? domain : "", error->code, describe(error)};
}

struct TitleQuery {
    std::weak_ptr<WebKitPageWebView*> view;
    std::uint64_t commit;
};

struct FormQuery {
    std::weak_ptr<WebKitPageWebView*> view;
    std::function<void(const FilledForm&)> answer;
};

// Notes the editable areas the user types into, in the app's script world where the page cannot
// see or change the list. The areas are the editing hosts (the element that carries the
// contenteditable attribute).
constexpr const char* editedAreasSource = R"JS((() => {
    const edited = new Set();
    window.quorvilanderEditedAreas = edited;
    document.addEventListener('input', (event) => {
        const target = event.target;
        if (!(target instanceof Element) || !target.isContentEditable)
            return;
        edited.add(target.closest('[contenteditable]:not([contenteditable="false"])') || target);
    }, true);
})();)JS";

// The fields whose state a user can fill, and the editable areas, in document order: the values
// are put back by position, into the same page loaded again.
#define QV_FORM_FIELDS "const fields = Array.from(document.querySelectorAll('input, textarea, select'));" \
    "const areas = Array.from(document.querySelectorAll('[contenteditable]:not([contenteditable=\"false\"])'));"

// Answers "none", "notKeepable", or "keepable:" and the filled values as JSON.
constexpr const char* filledFormSource = "(() => {" QV_FORM_FIELDS R"JS(
    const values = [];
    let keepable = true;
    const unfilledTypes = new Set(['hidden', 'submit', 'button', 'reset', 'image']);
    fields.forEach((field, index) => {
        if (field instanceof HTMLSelectElement) {
            const options = Array.from(field.options);
            if (options.some((option) => option.selected !== option.defaultSelected))
                values.push({index, selected: options.map((option) => option.selected)});
        } else if (field instanceof HTMLTextAreaElement) {
            if (field.value !== field.defaultValue)
                values.push({index, value: field.value});
        } else if (field.type === 'checkbox' || field.type === 'radio') {
            if (field.checked !== field.defaultChecked)
                values.push({index, checked: field.checked});
        } else if (field.type === 'file') {
            if (field.files && field.files.length > 0)
                keepable = false;
        } else if (!unfilledTypes.has(field.type) && field.value !== field.defaultValue) {
            values.push({index, value: field.value});
        }
    });
    const edited = window.quorvilanderEditedAreas || new Set();
    const editable = [];
    areas.forEach((area, index) => {
        if (edited.has(area))
            editable.push({index, html: area.innerHTML});
    });
    if (!keepable)
        return 'notKeepable';
    if (values.length === 0 && editable.length === 0)
        return 'none';
    return 'keepable:' + JSON.stringify({fields: values, editable});
})())JS";

// A function of the values that `filledFormSource` gave.
constexpr const char* refillFormSource = "((state) => {" QV_FORM_FIELDS R"JS(
    for (const filled of state.fields) {
        const field = fields[filled.index];
        if (!field)
            continue;
        if ('selected' in filled && field instanceof HTMLSelectElement)
            Array.from(field.options).forEach((option, index) => { option.selected = !!filled.selected[index]; });
        else if ('checked' in filled)
            field.checked = filled.checked;
        else if ('value' in filled)
            field.value = filled.value;
    }
    const edited = window.quorvilanderEditedAreas;
    for (const filled of state.editable) {
        const area = areas[filled.index];
        if (!area)
            continue;
        area.innerHTML = filled.html;
        if (edited)
            edited.add(area);
    }
})JS";

#undef QV_FORM_FIELDS

// The page's answer to `filledFormSource`; no answer (a script error, a page gone or busy) counts
// as values that cannot be kept, so that the page stays loaded.
FilledForm filledFormFromAnswer(const std::optional<std::string>& answer)
{
    constexpr std::string_view keepable = "keepable:";
    if (answer == "none")
        return FilledForm{};
    if (answer && answer->starts_with(keepable))
        return FilledForm{FilledForm::Kind::keepable, answer->substr(keepable.size())};
    return FilledForm{FilledForm::Kind::notKeepable, {}};
}

}  // namespace

WebKitPageWebView::WebKitPageWebView()
{
    createView();
    desktopUserAgent_ = webkit_settings_get_user_agent(webkit_web_view_get_settings(webView()));
}

WebKitPageWebView::~WebKitPageWebView()
{
    destroyView();
}

void WebKitPageWebView::createView()
{
    base_ = std::make_unique<WebKitView>();
    base_->addDocumentStartScript(editedAreasSource);
    WebKitWebView* view = webView();
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, gesturesAllowed_);
    // The back-forward cache keeps the page left behind alive, after a move to another site in a
    // web process of its own: a tab would hold two processes. Back loads the page again instead
    // (from the disk cache), which is what a phone's memory affords.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    handlers_ = {
        g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this),
        g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this),
        g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this),
        g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(onProgressChanged), this),
        g_signal_connect(view, "notify::title", G_CALLBACK(onTitleChanged), this),
        g_signal_connect(view, "create", G_CALLBACK(onCreate), this),
    };
    startupMark("web view made");
}

void WebKitPageWebView::destroyView()
{
    if (!base_)
        return;
    cancelTimeout();
    if (titleQuery_)
        g_cancellable_cancel(titleQuery_.get());
    for (gulong handler : handlers_)
        g_signal_handler_disconnect(webView(), handler);
    handlers_.clear();
    // The page goes with its tab (or is unloaded): its loads stop and its web process ends now,
    // rather than when the engine gets round to it (or keeps the process for reuse). No other view
    // shares the process: a page never opens related views.
    webkit_web_view_stop_loading(webView());
    webkit_web_view_terminate_web_process(webView());
    base_.reset();
    provisional_ = false;
    loadFailed_ = false;
    titleKnown_ = false;
    lastProgress_ = 0;
}

void WebKitPageWebView::evaluateJavaScript(const std::string& script)
{
    // An unloaded page has no document to run it in; the next document starts afresh anyway.
    if (base_)
        base_->evaluateJavaScript(script);
}

void WebKitPageWebView::readFilledForm(std::function<void(const FilledForm&)> answer)
{
    if (!base_) {
        answer(FilledForm{});
        return;
    }
    auto* query = new FormQuery{self_, std::move(answer)};
    webkit_web_view_evaluate_javascript(
        webView(), filledFormSource, -1, WebKitView::scriptWorld, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<FormQuery> query(static_cast<FormQuery*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            g_clear_error(&error);
            std::optional<std::string> text;
            if (value && jsc_value_is_string(value)) {
                g_autofree char* chars = jsc_value_to_string(value);
                text = chars ? chars : "";
            }
            if (value)
                g_object_unref(value);
            if (query->view.expired())
                return;
            query->answer(filledFormFromAnswer(text));
        },
        query);
}

void WebKitPageWebView::unload(const FilledForm& kept)
{
    if (!base_)
        return;
    sessionState_.reset(webkit_web_view_get_session_state(webView()));
    keptUrl_ = url();
    keptTitle_ = title();
    pendingFormValues_ = kept.kind == FilledForm::Kind::keepable ? kept.values : std::string();
    destroyView();
}

void WebKitPageWebView::restore()
{
    if (base_)
        return;
    createView();
    WebKitWebView* view = webView();
    if (sessionState_)
        webkit_web_view_restore_session_state(view, sessionState_.get());
    sessionState_.reset();
    WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
    if (current) {
        webkit_web_view_go_to_back_forward_list_item(view, current);
        startTimeout(UrlRequest{}.timeoutInterval);
    } else if (keptUrl_) {
        load(UrlRequest{*keptUrl_});
    }
    keptUrl_.reset();
    keptTitle_.reset();
}

void WebKitPageWebView::putBackFilledForm()
{
    if (pendingFormValues_.empty())
        return;
    const std::string script = std::string("(") + refillFormSource + ")(" + pendingFormValues_ + ");";
    pendingFormValues_.clear();
    base_->evaluateJavaScript(script);
}

void WebKitPageWebView::load(const UrlRequest& request)
{
    // The new load replaces the kept entry, as it would in a loaded page.
    if (!base_) {
        restore();
        pendingFormValues_.clear();
    }
    // The engine's own caching rules for the protocol are what UrlRequest::CachePolicy asks for.
    webkit_web_view_load_uri(webView(), request.url.c_str());
    startupMark("load issued");
    startTimeout(request.timeoutInterval);
}

void WebKitPageWebView::startTimeout(std::chrono::milliseconds timeout)
{
    cancelTimeout();
    timedOut_ = false;
    timeoutSource_ = g_timeout_add(static_cast<guint>(timeout.count()), +[](gpointer data) -> gboolean {
        static_cast<WebKitPageWebView*>(data)->loadTimedOut();
        return G_SOURCE_REMOVE;
    }, this);
}

void WebKitPageWebView::loadTimedOut()
{
    timeoutSource_ = 0;
    if (provisional_) {
        // The engine answers with a cancelled load, reported in onLoadFailed as the time-out.
        timedOut_ = true;
        webkit_web_view_stop_loading(webView());
        return;
    }
    // The engine has not begun the load yet: a new web process can take longer than the time-out
    // to start on a busy machine. Stopping now drops the request without any report from the
    // engine, so the failure is told here. Should the engine still report the start of that load,
    // its cancellation counts as a replaced load and is not told twice.
    webkit_web_view_stop_loading(webView());
    if (auto delegate = delegate_.lock())
        delegate->didFailProvisionalNavigation(timeoutError());
}

NavigationError WebKitPageWebView::timeoutError()
{
    return NavigationError{g_quark_to_string(G_IO_ERROR), G_IO_ERROR_TIMED_OUT, timeoutDescription};
}

void WebKitPageWebView::cancelTimeout()
{
    if (timeoutSource_) {
        g_source_remove(timeoutSource_);
        timeoutSource_ = 0;
    }
}

void WebKitPageWebView::goBack()
{
    if (!base_) {
        // The restore loads the entry shown; the move follows once the engine has it.
        restore();
    }
    webkit_web_view_go_back(webView());
}

void WebKitPageWebView::goForward()
{
    if (!base_) {
        // The restore loads the entry shown; the move follows once the engine has it.
        restore();
    }
    webkit_web_view_go_forward(webView());
}

void WebKitPageWebView::reload()
{
    if (!base_) {
        // Restoring loads the entry shown again.
        restore();
        return;
    }
    webkit_web_view_reload(webView());
}

bool WebKitPageWebView::canGoBack() const
{
    if (!base_)
        return false;
    return webkit_web_view_can_go_back(webView());
}

bool WebKitPageWebView::canGoForward() const
{
    if (!base_)
        return false;
    return webkit_web_view_can_go_forward(webView());
}

std::optional<std::string> WebKitPageWebView::title() const
{
    if (!base_)
        return keptTitle_;
    if (provisional_ || !titleKnown_)
        return std::nullopt;
    const char* title = webkit_web_view_get_title(webView());
    return std::string(title ? title : "");
}

std::optional<std::string> WebKitPageWebView::url() const
{
    if (!base_)
        return keptUrl_;
    const char* uri = webkit_web_view_get_uri(webView());
    return uri ? std::optional<std::string>(uri) : std::nullopt;
}

double WebKitPageWebView::estimatedProgress() const
{
    if (!base_)
        return 0;
    return webkit_web_view_get_estimated_load_progress(webView());
}

std::unique_ptr<Observation> WebKitPageWebView::observeEstimatedProgress(std::function<void(const ProgressChange&)> handler)
{
    return progressObservers_.add(std::move(handler));
}

std::unique_ptr<Observation> WebKitPageWebView::observeTitle(std::function<void()> handler)
{
    return titleObservers_.add(std::move(handler));
}

void WebKitPageWebView::setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

void WebKitPageWebView::setAllowsBackForwardNavigationGestures(bool allowed)
{
    gesturesAllowed_ = allowed;
    if (base_)
        webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(webView()), allowed);
}

gboolean WebKitPageWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                           gpointer data)
{
    auto* self = static_cast<WebKitPageWebView*>(data);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        return self->decideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision), false);
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        return self->decideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision), true);
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        self->decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        return TRUE;
    }
    return FALSE;
}

bool WebKitPageWebView::decideNavigation(WebKitNavigationPolicyDecision* decision, bool newWindow)
{
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (newWindow) {
        GObjectPtr<WebKitURIRequest> kept = GObjectPtr<WebKitURIRequest>::retain(request);
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        openNewWindowRequestHere(kept.get());
        return true;
    }
    auto delegate = delegate_.lock();
    if (!delegate)
        return false;
    const char* uri = webkit_uri_request_get_uri(request);
    WebpagePreferences preferences;
    if (delegate->decidePolicyForNavigationAction({uri ? uri : "", false}, preferences) == NavigationActionPolicy::cancel) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return true;
    }
    applyContentMode(preferences.preferredContentMode);
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return true;
}

bool WebKitPageWebView::mayOpenHere(const char* target) const
{
    const auto scheme = schemeOf(target);
    if (!scheme)
        return false;
    if (*scheme == "http" || *scheme == "https")
        return true;
    return *scheme == "file" && schemeOf(webkit_web_view_get_uri(webView())) == "file";
}

bool WebKitPageWebView::openNewWindowRequestHere(WebKitURIRequest* request)
{
    auto delegate = delegate_.lock();
    const char* uri = webkit_uri_request_get_uri(request);
    if (!delegate || !uri || !*uri || std::string_view(uri) == "about:blank")
        return false;
    // Loading the request here makes it the browser's own load, which the engine lets go anywhere.
    // The page asked for it, so it keeps the rules of a page's navigation: a page opens web
    // addresses (and a file page files); a page-made address (data:, javascript:, blob:) or another
    // scheme is refused, loading nothing.
    if (!mayOpenHere(uri))
        return false;
    WebpagePreferences preferences;
    if (delegate->decidePolicyForNavigationAction({uri, true}, preferences) == NavigationActionPolicy::cancel)
        return false;
    // The request comes back through the navigation decision for this view.
    webkit_web_view_load_request(webView(), request);
    return true;
}

GtkWidget* WebKitPageWebView::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data)
{
    static_cast<WebKitPageWebView*>(data)->openNewWindowRequestHere(webkit_navigation_action_get_request(action));
    // No new view: the request, if allowed, already loads in this one.
    return nullptr;
}

void WebKitPageWebView::decideResponse(WebKitResponsePolicyDecision* decision)
{
    auto delegate = delegate_.lock();
    if (!delegate) {
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
        return;
    }
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    const char* uri = webkit_uri_response_get_uri(response);
    NavigationResponse answer{uri ? uri : "", static_cast<bool>(webkit_response_policy_decision_is_main_frame_main_resource(decision)),
                              std::nullopt};
    if (isHttpAddress(answer.url))
        answer.httpStatusCode = static_cast<int>(webkit_uri_response_get_status_code(response));
    if (delegate->decidePolicyForNavigationResponse(answer) == NavigationResponsePolicy::cancel)
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    else
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
}

// The user agent is read when the request is made, after this decision, so the mode applies to
// the navigation that asked for it.
void WebKitPageWebView::applyContentMode(ContentMode mode)
{
    WebKitSettings* settings = webkit_web_view_get_settings(webView());
    const std::string wanted = mode == ContentMode::mobile ? mobileUserAgent(desktopUserAgent_) : desktopUserAgent_;
    if (wanted != webkit_settings_get_user_agent(settings))
        webkit_settings_set_user_agent(settings, wanted.c_str());
}

void WebKitPageWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<WebKitPageWebView*>(data);
    auto delegate = self->delegate_.lock();
    static const char* const eventNames[] = {"load started", "load redirected", "load committed", "load finished"};
    startupMark(eventNames[event]);
    switch (event) {
    case WEBKIT_LOAD_STARTED: {
        self->provisional_ = true;
        self->loadFailed_ = false;
        const char* uri = webkit_web_view_get_uri(self->webView());
        self->startedUri_ = uri ? uri : "";
        break;
    }
    case WEBKIT_LOAD_REDIRECTED:
        break;
    case WEBKIT_LOAD_COMMITTED:
        self->cancelTimeout();
        self->provisional_ = false;
        self->titleKnown_ = false;
        ++self->commitCount_;
        if (auto error = self->replacedByEmptyPage()) {
            self->loadFailed_ = true;
            if (delegate)
                delegate->didFailProvisionalNavigation(*error);
            break;
        }
        if (delegate)
            delegate->didCommitNavigation();
        break;
    case WEBKIT_LOAD_FINISHED:
        // After a failure the engine still reports the end of the load; the page hears nothing.
        if (!self->loadFailed_)
            self->putBackFilledForm();
        else
            self->pendingFormValues_.clear();
        if (!self->loadFailed_ && delegate)
            delegate->didFinishNavigation();
        if (!self->titleKnown_ && !self->provisional_ && !self->loadFailed_ && self->commitCount_ > 0)
            self->askPageForTitle();
        self->provisional_ = false;
        break;
    }
}

// The engine does not fail a load to an address it refuses outright (a blocked port): it shows an
// empty page in its place, with no error. A load that commits "about:blank" though it was started
// for another address is such a refusal.
std::optional<NavigationError> WebKitPageWebView::replacedByEmptyPage() const
{
    const char* committed = webkit_web_view_get_uri(webView());
    if (!committed || std::string_view(committed) != "about:blank" || startedUri_.empty() ||
        schemeOf(startedUri_.c_str()) == "about")
        return std::nullopt;
    g_autoptr(GUri) started = g_uri_parse(startedUri_.c_str(), G_URI_FLAGS_NONE, nullptr);
    const bool portGiven = started && g_uri_get_port(started) > 0;
    const int code = portGiven ? WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT : WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI;
    GError error{WEBKIT_POLICY_ERROR, code, nullptr};
    return navigationError(&error);
}

gboolean WebKitPageWebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent event, char*, GError* error, gpointer data)
{
    auto* self = static_cast<WebKitPageWebView*>(data);
    self->cancelTimeout();
    self->loadFailed_ = true;
    const bool wasProvisional = event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
    self->provisional_ = false;
    const bool timedOut = std::exchange(self->timedOut_, false);
    const bool replaced = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) && !timedOut;
    auto delegate = self->delegate_.lock();
    if (!replaced && delegate) {
        // The engine answers a time-out with a cancelled load; it is reported as what it was.
        const NavigationError reported = timedOut ? timeoutError() : navigationError(error);
        if (wasProvisional)
            delegate->didFailProvisionalNavigation(reported);
        else
            delegate->didFailNavigation(reported);
    }
    // Handled: the engine shows no error page of its own.
    return TRUE;
}

void WebKitPageWebView::onProgressChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<WebKitPageWebView*>(data);
    const double progress = self->estimatedProgress();
    const double old = std::exchange(self->lastProgress_, progress);
    self->progressObservers_.notify(ProgressChange{progress, old});
}

void WebKitPageWebView::onTitleChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<WebKitPageWebView*>(data);
    // While a load is provisional the title belongs to neither page: the engine clears it on the
    // way to the new one.
    if (self->provisional_)
        return;
    const char* title = webkit_web_view_get_title(self->webView());
    if (title && *title)
        self->titleKnown_ = true;
    if (self->titleKnown_)
        self->titleObservers_.notify();
}

void WebKitPageWebView::askPageForTitle()
{
    if (titleQuery_)
        g_cancellable_cancel(titleQuery_.get());
    titleQuery_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    auto* query = new TitleQuery{self_, commitCount_};
    webkit_web_view_evaluate_javascript(
        webView(), "document.title", -1, WebKitView::scriptWorld, nullptr, titleQuery_.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<TitleQuery> query(static_cast<TitleQuery*>(data));
            GError* error = nullptr;
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error))
                g_object_unref(value);
            const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_clear_error(&error);
            auto alive = query->view.lock();
            if (cancelled || !alive)
                return;
            WebKitPageWebView* self = *alive;
            // Any answer (a script error included) means the engine has sent every title report
            // it had for this page.
            if (self->commitCount_ == query->commit && !self->provisional_ && !self->titleKnown_) {
                self->titleKnown_ = true;
                self->titleObservers_.notify();
            }
        },
        query);
}

}  // namespace quorvilander::linux_host
