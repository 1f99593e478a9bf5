#include "linux/webkit/ReaderView.h"

#include <adwaita.h>
#include <glib/gi18n.h>

#include <algorithm>
#include <string_view>

namespace quorvilander::linux_host {

namespace {

// A file of the app's bundle under reader/, as text; empty when the bundle lacks it.
std::string readerResource(const char* name)
{
    const std::string path = std::string("/org/quorvilander/Browser/reader/") + name;
    g_autoptr(GBytes) bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes)
        return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return std::string(data, size);
}

// The libraries and the script that uses them, read once.
const std::string& extractionScript()
{
    static const std::string script = readerResource("Readability.js") + "\n;\n" + readerResource("purify.min.js") + "\n;\n" +
                                      readerResource("extract.js");
    return script;
}

const std::string& readabilityCheckScript()
{
    static const std::string script = readerResource("Readability-readerable.js") + "\n;\n" + readerResource("readerable.js");
    return script;
}

const std::string& styleSheet()
{
    static const std::string css = readerResource("reader.css");
    return css;
}

// The address without its fragment.
std::string_view withoutFragment(std::string_view uri)
{
    return uri.substr(0, uri.find('#'));
}

// The answer of a script run with webkit_web_view_evaluate_javascript as text (JSON for a
// Boolean); nothing when it failed or was cancelled (then *cancelled tells which).
std::optional<std::string> scriptAnswer(GObject* source, GAsyncResult* result, bool* cancelled)
{
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    *cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (!value)
        return std::nullopt;
    std::optional<std::string> text;
    if (jsc_value_is_string(value) || jsc_value_is_boolean(value)) {
        g_autofree char* converted = jsc_value_to_string(value);
        if (converted)
            text = converted;
    }
    g_object_unref(value);
    return text;
}

GObjectPtr<GCancellable> restartedCancellable(GObjectPtr<GCancellable>& slot)
{
    if (slot)
        g_cancellable_cancel(slot.get());
    slot = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    return GObjectPtr<GCancellable>::retain(slot.get());
}

}  // namespace

ReaderView::ReaderView(WebKitWebView* page)
    : page_(page)
{
    signals_.connect(page_, "load-changed", G_CALLBACK(onPageLoadChanged), this);
    signals_.connect(page_, "notify::zoom-level", G_CALLBACK(onPageZoomChanged), this);
    signals_.connect(adw_style_manager_get_default(), "notify::dark", G_CALLBACK(onDarkChanged), this);
    // A page that finished loading before the reader was attached is checked now.
    if (!webkit_web_view_is_loading(page_) && webkit_web_view_get_uri(page_))
        checkReadable();
}

ReaderView::~ReaderView()
{
    signals_.disconnectAll();
    cancelPending();
    if (readableQuery_)
        g_cancellable_cancel(readableQuery_.get());
    if (reader_)
        webkit_web_view_stop_loading(reader_.get());
}

std::string ReaderView::describe(ReaderFailure failure)
{
    switch (failure) {
    case ReaderFailure::notAnArticle:
        return _("This page has no article to show in reader view");
    case ReaderFailure::tooLarge:
        return _("This page is too large to be made readable");
    case ReaderFailure::timedOut:
        return _("This page could not be made readable in time");
    case ReaderFailure::failed:
        break;
    }
    return _("This page could not be made readable");
}

void ReaderView::toggle()
{
    if (state_ == State::page)
        enter();
    else
        leave();
}

void ReaderView::enter()
{
    if (state_ != State::page || !readable_)
        return;
    setState(State::extracting);
    const std::string& script = extractionScript();
    GObjectPtr<GCancellable> cancellable = restartedCancellable(extraction_);
    extractionTimer_ = g_timeout_add_seconds(static_cast<guint>(extractionTimeout.count()), +[](gpointer data) -> gboolean {
        auto* self = static_cast<ReaderView*>(data);
        self->extractionTimer_ = 0;
        self->extractionTimedOut();
        return G_SOURCE_REMOVE;
    }, this);
    webkit_web_view_evaluate_javascript(
        page_, script.data(), static_cast<gssize>(script.size()), scriptWorld, nullptr, cancellable.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            bool cancelled = false;
            auto answer = scriptAnswer(source, result, &cancelled);
            if (!cancelled)
                static_cast<ReaderView*>(data)->extracted(answer);
        },
        this);
}

void ReaderView::leave()
{
    if (state_ == State::page)
        return;
    cancelPending();
    setState(State::page);
    // The article goes: its text here, and its document's content in the page's web process.
    article_.reset();
    dropArticleDocument();
}

void ReaderView::dropArticleDocument()
{
    if (!reader_)
        return;
    // The document's nodes go, and with them its layout and images; what stays is an empty page in
    // the reader's colours, which is what shows for a moment when reader view comes back. Emptied
    // rather than replaced by another load: a load asked for now could land after the next article.
    static constexpr std::string_view script = "if (document.body) document.body.replaceChildren();";
    webkit_web_view_evaluate_javascript(reader_.get(), script.data(), static_cast<gssize>(script.size()), scriptWorld, nullptr,
                                        nullptr, nullptr, nullptr);
}

void ReaderView::loadOwnDocument(const std::string& html, const std::string& uri)
{
    pendingOwnDocuments_.push_back(uri);
    webkit_web_view_load_alternate_html(reader_.get(), html.c_str(), uri.c_str(), uri.c_str());
}

bool ReaderView::forgetOwnDocumentsUpTo(const std::string& uri)
{
    const auto own = std::find(pendingOwnDocuments_.begin(), pendingOwnDocuments_.end(), uri);
    if (own == pendingOwnDocuments_.end())
        return false;
    pendingOwnDocuments_.erase(pendingOwnDocuments_.begin(), own + 1);
    return true;
}

void ReaderView::setFont(ReaderFont font)
{
    if (font == font_)
        return;
    font_ = font;
    applyLook();
}

std::string ReaderView::look() const
{
    const bool dark = adw_style_manager_get_dark(adw_style_manager_get_default());
    return readerLookClasses(dark ? ReaderColours::dark : ReaderColours::light, font_);
}

void ReaderView::applyLook()
{
    if (state_ != State::reader || !reader_)
        return;
    // Run in the reader's own script world: the document's scripts are off, and its policy
    // forbids any, but a world of the app's own is not bound by them. The classes are the
    // template's own words, never the article's.
    const std::string script = "document.documentElement.className = '" + look() + "';";
    webkit_web_view_evaluate_javascript(reader_.get(), script.data(), static_cast<gssize>(script.size()), scriptWorld, nullptr,
                                        nullptr, nullptr, nullptr);
}

void ReaderView::cancelPending()
{
    if (extraction_) {
        g_cancellable_cancel(extraction_.get());
        extraction_ = {};
    }
    if (extractionTimer_) {
        g_source_remove(extractionTimer_);
        extractionTimer_ = 0;
    }
}

void ReaderView::extracted(const std::optional<std::string>& answer)
{
    cancelPending();
    if (state_ != State::extracting)
        return;
    ReaderExtraction extraction = answer ? parseReaderExtraction(*answer) : ReaderExtraction{};
    if (!extraction.article) {
        fail(extraction.failure);
        return;
    }
    article_ = std::move(extraction.article);
    const char* uri = webkit_web_view_get_uri(page_);
    articleUri_ = uri ? uri : "about:blank";
    // Shown before it loads: a web view that loads its first document while it is not on screen
    // does not draw it once it is shown.
    ensureReaderView();
    setState(State::reader);
    render();
}

void ReaderView::extractionTimedOut()
{
    // The engine may still be working on it in the page's process; its answer is not wanted now.
    if (extraction_)
        g_cancellable_cancel(extraction_.get());
    extraction_ = {};
    if (state_ == State::extracting)
        fail(ReaderFailure::timedOut);
}

void ReaderView::fail(ReaderFailure failure)
{
    setState(State::page);
    if (failed)
        failed(describe(failure));
}

void ReaderView::ensureReaderView()
{
    if (reader_)
        return;
    // Related to the page's view: the same web process and network session, no new process.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", page_, nullptr));
    reader_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    // Settings of its own (a related view starts with the page's): no script of the document runs;
    // the app's text zoom sizes only the text, as on the page.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_zoom_text_only(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_user_agent(settings, webkit_settings_get_user_agent(webkit_web_view_get_settings(page_)));
    webkit_web_view_set_settings(view, settings);
    g_object_unref(settings);
    signals_.connect(view, "decide-policy", G_CALLBACK(onReaderDecidePolicy), this);
    signals_.connect(view, "load-changed", G_CALLBACK(onReaderLoadChanged), this);
    // The article asks for no new windows; should one be asked for, none comes.
    signals_.connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
        return nullptr;
    }), this);
    gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
    gtk_widget_set_visible(GTK_WIDGET(view), FALSE);
    if (readerViewCreated)
        readerViewCreated(view);
}

void ReaderView::render()
{
    if (!article_)
        return;
    ensureReaderView();
    const long minutes = readingMinutes(article_->words);
    g_autofree char* readingTime = g_strdup_printf(ngettext("%ld minute read", "%ld minutes read", minutes), minutes);
    const auto colours = adw_style_manager_get_dark(adw_style_manager_get_default()) ? ReaderColours::dark : ReaderColours::light;
    const std::string html = readerPageHtml(*article_, styleSheet(), colours, font_, readingTime);
    renderedLook_ = readerLookClasses(colours, font_);
    webkit_web_view_set_zoom_level(reader_.get(), webkit_web_view_get_zoom_level(page_));
    // The page's address as the document's: relative references of the article resolve as on the
    // page. The reader's view is no page of the tab; its address is never shown nor recorded.
    loadOwnDocument(html, articleUri_);
}

void ReaderView::setState(State state)
{
    state_ = state;
    if (changed)
        changed();
}

void ReaderView::checkReadable()
{
    GObjectPtr<GCancellable> cancellable = restartedCancellable(readableQuery_);
    const std::string& script = readabilityCheckScript();
    webkit_web_view_evaluate_javascript(
        page_, script.data(), static_cast<gssize>(script.size()), scriptWorld, nullptr, cancellable.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            bool cancelled = false;
            auto answer = scriptAnswer(source, result, &cancelled);
            if (cancelled)
                return;
            auto* self = static_cast<ReaderView*>(data);
            self->readable_ = answer == "true";
            if (self->changed)
                self->changed();
        },
        this);
}

void ReaderView::onPageLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<ReaderView*>(data);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        // Another page is on its way: its reader view is its own.
        if (self->readableQuery_)
            g_cancellable_cancel(self->readableQuery_.get());
        self->readable_ = false;
        self->article_.reset();
        self->leave();
        if (self->changed)
            self->changed();
        break;
    case WEBKIT_LOAD_FINISHED:
        self->checkReadable();
        break;
    default:
        break;
    }
}

void ReaderView::onPageZoomChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<ReaderView*>(data);
    if (self->reader_)
        webkit_web_view_set_zoom_level(self->reader_.get(), webkit_web_view_get_zoom_level(self->page_));
}

void ReaderView::onDarkChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<ReaderView*>(data)->applyLook();
}

void ReaderView::onReaderLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<ReaderView*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        // The document is in: no question about it, or about an earlier one, can come any more.
        // The engine does not always ask one for a document of the app's own, so without this the
        // list would grow by one address at each entry.
        const char* committed = webkit_web_view_get_uri(view);
        self->forgetOwnDocumentsUpTo(committed ? committed : "");
        return;
    }
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    // Reader view was left while the article was on its way: it goes as soon as it is in.
    if (self->state_ == State::page) {
        self->dropArticleDocument();
        return;
    }
    // The style or the font changed while the article was on its way: a change made then may have
    // reached the document before it, so the article takes the look of now once it is in.
    if (self->renderedLook_ != self->look())
        self->applyLook();
}

gboolean ReaderView::onReaderDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                          gpointer data)
{
    auto* self = static_cast<ReaderView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    return self->decideReaderNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}

bool ReaderView::decideReaderNavigation(WebKitNavigationPolicyDecision* decision)
{
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = webkit_uri_request_get_uri(request);
    const std::string uri = target ? target : "";
    // The reader's own document, and a move within it (a link to a heading of the article).
    // Loads follow each other quickly (one article, then the next): the engine may
    // still ask about an earlier one, so each is let through once, in order.
    if (forgetOwnDocumentsUpTo(uri)) {
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
        return true;
    }
    if (uri.find('#') != std::string::npos && withoutFragment(uri) == withoutFragment(articleUri_)) {
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
        return true;
    }
    // Anything else leaves the reader: a followed link loads in the page's view.
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    if (webkit_navigation_action_is_user_gesture(action) && (uri.starts_with("http://") || uri.starts_with("https://")) &&
        linkActivated)
        linkActivated(uri);
    return true;
}

}  // namespace quorvilander::linux_host
