#include "linux/webkit/WebKitView.h"

#include <memory>
#include <optional>

#include "linux/webkit/PageWebContext.h"
#include "linux/webkit/TextSizeAdjustment.h"

namespace quorvilander::linux_host {

namespace {

// The hook below posts to this name.
constexpr const char* textSizeMessageName = "textSizeAdjust";

// Runs before any of the page's own content, in the app's script world. It replaces the style
// property on the prototype of style declarations, so that `body.style.webkitTextSizeAdjust = v`
// keeps v (reading it back works as before) and, for the body of this document only, posts v to
// the app. Top frame only: the app's script addresses the top-level document, and the text zoom
// it sets covers the frames inside it.
constexpr const char* textSizeHookSource = R"JS((() => {
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.textSizeAdjust;
    if (!channel)
        return;
    const sample = document.createElementNS('http://www.w3.org/1999/xhtml', 'div').style;
    const prototype = Object.getPrototypeOf(sample);
    const native = Object.getOwnPropertyDescriptor(prototype, 'webkitTextSizeAdjust');
    const values = new WeakMap();
    Object.defineProperty(prototype, 'webkitTextSizeAdjust', {
        configurable: true,
        enumerable: true,
        get() {
            if (native && native.get)
                return native.get.call(this);
            return values.has(this) ? values.get(this) : '';
        },
        set(value) {
            if (native && native.set)
                native.set.call(this, value);
            else
                values.set(this, value);
            const body = document.getElementsByTagName('body')[0];
            if (body && this === body.style)
                channel.postMessage(typeof value === 'number' ? value : String(value));
        },
    });
})();)JS";

std::optional<double> textZoomForMessage(JSCValue* value)
{
    if (jsc_value_is_number(value))
        return textZoomForPostedNumber(jsc_value_to_double(value));
    if (jsc_value_is_string(value)) {
        g_autofree char* text = jsc_value_to_string(value);
        return text ? textZoomForPostedText(text) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

WebKitView::WebKitView()
    : contentManager_(GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new()))
{
    addDocumentStartScript(textSizeHookSource);
    // The manager is new, so the name cannot be taken yet.
    webkit_user_content_manager_register_script_message_handler(contentManager_.get(), textSizeMessageName, scriptWorld);
    const std::string signal = std::string("script-message-received::") + textSizeMessageName;
    signals_.connect(contentManager_.get(), signal.c_str(), G_CALLBACK(onTextSizePosted), this);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", contentManager_.get(),
                                              "web-context", pageWebContext(), nullptr));
    view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    webkit_settings_set_zoom_text_only(webkit_web_view_get_settings(view), TRUE);
    signals_.connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
}

WebKitView::~WebKitView()
{
    signals_.disconnectAll();
    webkit_user_content_manager_unregister_script_message_handler(contentManager_.get(), textSizeMessageName, scriptWorld);
    webkit_user_content_manager_remove_all_scripts(contentManager_.get());
}

void WebKitView::addDocumentStartScript(const char* source)
{
    WebKitUserScript* script = webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, scriptWorld,
                                                                nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_.get(), script);
    webkit_user_script_unref(script);
}

void WebKitView::evaluateJavaScript(const std::string& script)
{
    webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()), scriptWorld,
                                        nullptr, nullptr, nullptr, nullptr);
}

void WebKitView::evaluateJavaScriptWithResult(const std::string& script, ScriptResult result)
{
    auto* pending = new ScriptResult(std::move(result));
    webkit_web_view_evaluate_javascript(
        view_.get(), script.data(), static_cast<gssize>(script.size()), scriptWorld, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* asyncResult, gpointer data) {
            std::unique_ptr<ScriptResult> answer(static_cast<ScriptResult*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error);
            std::optional<std::string> text;
            if (value && (jsc_value_is_string(value) || jsc_value_is_number(value))) {
                g_autofree char* converted = jsc_value_to_string(value);
                if (converted)
                    text = converted;
            }
            g_clear_object(&value);
            g_clear_error(&error);
            if (*answer)
                (*answer)(std::move(text));
        },
        pending);
}

void WebKitView::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    // A new document was never adjusted: it must not inherit the previous document's size.
    if (event == WEBKIT_LOAD_COMMITTED)
        webkit_web_view_set_zoom_level(view, 1.0);
}

void WebKitView::onTextSizePosted(WebKitUserContentManager*, JSCValue* value, gpointer data)
{
    auto* self = static_cast<WebKitView*>(data);
    if (auto zoom = textZoomForMessage(value))
        webkit_web_view_set_zoom_level(self->view_.get(), *zoom);
}

}  // namespace quorvilander::linux_host
