#pragma once

#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"
#include "linux/webkit/ReaderArticle.h"

namespace quorvilander::linux_host {

// Reader view for one tab's page: the page's article alone, in the app's own template.
//
// The article is found by Readability and cleaned by DOMPurify, both run in a script world of
// the reader's own on a clone of the page's document, so the page's scripts can neither see nor
// change the result. It is shown in a second web view made related to the page's, so it lives in
// the page's web process: the page's view stays as it was (document, scroll position, history)
// and showing the page again is only a matter of showing its view. The reader's view runs no
// script of its document (scripts in markup are off, and its policy forbids them); a link in it
// is handed to `linkActivated` and loads in the page's view, as a link of the page would.
//
// Text size: the reader's view takes the page's text zoom, whenever it changes, so the slider's
// steps and face tracking size the article as they size the page. Colours and font change on the
// article shown, which keeps its place. On leaving, the reader's document is emptied, so that the
// article's memory goes with it.
//
// Main thread only.
class ReaderView {
public:
    enum class State { page, extracting, reader };

    // The longest an extraction may take before it is given up.
    static constexpr std::chrono::seconds extractionTimeout{8};
    // The script world of the extraction and of the readability check.
    static constexpr const char* scriptWorld = "quorvilander-reader";

    explicit ReaderView(WebKitWebView* page);
    ~ReaderView();
    ReaderView(const ReaderView&) = delete;
    ReaderView& operator=(const ReaderView&) = delete;

    // The reader's web view, made when reader view is first asked for; nullptr before that.
    WebKitWebView* readerWebView() const { return reader_.get(); }
    State state() const { return state_; }
    // Whether the page shown looks like an article (known once it has finished loading).
    bool isReadable() const { return readable_; }

    // Enters reader view from the page, or leaves it; while extracting, gives up the extraction.
    void toggle();
    void enter();
    void leave();
    // The article shown takes the font at once.
    void setFont(ReaderFont font);

    // The state or the readability changed.
    std::function<void()> changed;
    // The reader view could not be shown; the message says why, in the user's language.
    std::function<void(const std::string& message)> failed;
    // A link of the article was followed; the address is for the page's view.
    std::function<void(const std::string& uri)> linkActivated;
    // The reader's view was made and wants a place beside the page's view.
    std::function<void(WebKitWebView* reader)> readerViewCreated;

    // The message for a failure, translated.
    static std::string describe(ReaderFailure failure);
    // How many of the reader's own documents were asked for and are not yet in.
    std::size_t documentsOnTheWay() const { return pendingOwnDocuments_.size(); }

private:
    static void onPageLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void onPageZoomChanged(GObject*, GParamSpec*, gpointer self);
    static void onDarkChanged(GObject*, GParamSpec*, gpointer self);
    static void onReaderLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onReaderDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);

    void checkReadable();
    void extracted(const std::optional<std::string>& answer);
    void extractionTimedOut();
    void render();
    // The classes of the reader page's root for the style and the font now.
    std::string look() const;
    // Gives the article shown the look of now, without loading it again.
    void applyLook();
    // Empties the reader's document, so that the article's memory goes.
    void dropArticleDocument();
    // Loads a document of the reader's own into its view.
    void loadOwnDocument(const std::string& html, const std::string& uri);
    // Forgets the awaited own documents up to and including the oldest with this address; false
    // when none has it.
    bool forgetOwnDocumentsUpTo(const std::string& uri);
    void ensureReaderView();
    void setState(State state);
    void cancelPending();
    void fail(ReaderFailure failure);
    bool decideReaderNavigation(WebKitNavigationPolicyDecision* decision);

    WebKitWebView* page_;
    GObjectPtr<WebKitWebView> reader_;
    State state_ = State::page;
    bool readable_ = false;
    ReaderFont font_ = ReaderFont::sans;
    std::optional<ReaderArticle> article_;
    // The page address the article came from; the reader's document has it as its address.
    std::string articleUri_;
    // The look written into the last document loaded into the reader's view.
    std::string renderedLook_;
    // The addresses of the reader's own documents asked for and not yet let through, oldest first.
    std::vector<std::string> pendingOwnDocuments_;
    GObjectPtr<GCancellable> readableQuery_;
    GObjectPtr<GCancellable> extraction_;
    guint extractionTimer_ = 0;
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
