#pragma once

#include <webkit/webkit.h>

#include <string>

#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"
#include "platform/WebView.h"

namespace quorvilander::linux_host {

// A page's web view on WebKitGTK, made so that the text-size script really resizes the text.
//
// Desktop WebKit has no text-size-adjust style: assigning it from a script only makes a plain
// script value. So the view carries a hook, installed at the start of every top-level document,
// that catches assignments to that style on the body and posts the value to the app, which turns
// it into WebKit's text-only zoom. Each new document starts at 100 %.
//
// The app's scripts and the hook run in a script world of the app's own: they see the page's DOM
// but not its scripts, and the page's scripts can neither reach the hook nor post to the app.
// What arrives is still checked (a percentage or a number) and clamped to
// [minimumTextZoom, maximumTextZoom].
class WebKitView final : public WebView {
public:
    // Makes a new WebKitWebView with a user content manager of its own.
    WebKitView();
    ~WebKitView() override;
    WebKitView(const WebKitView&) = delete;
    WebKitView& operator=(const WebKitView&) = delete;

    WebKitWebView* webView() const { return view_.get(); }

    // Runs the script in the top-level document, in the app's script world; the result and any
    // error are ignored.
    void evaluateJavaScript(const std::string& script) override;
    // Runs the script and hands its value on as text (a number or a string; nothing for an error or
    // another value). The answer comes even when the view is gone by then.
    void evaluateJavaScriptWithResult(const std::string& script, ScriptResult result) override;

    // Adds a script that runs at the start of every top-level document, in the app's script world.
    // Takes effect from the next document on.
    void addDocumentStartScript(const char* source);

    // The name of the app's script world.
    static constexpr const char* scriptWorld = "quorvilander";

private:
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void onTextSizePosted(WebKitUserContentManager* manager, JSCValue* value, gpointer self);

    GObjectPtr<WebKitUserContentManager> contentManager_;
    GObjectPtr<WebKitWebView> view_;
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
