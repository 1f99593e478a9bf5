/*
 * Implements the BrowserPageUiTest helpers, which drive the browser page through its real widgets
 * and web view. The constructor installs the fixture's analytics client, stores the tutorial as
 * seen and registers the application; the destructor removes the client again. A Page bundles a
 * WebContentViewController with its GTK view and WebKit view, built by pageOf from the first
 * screen or from a storyboard instance that showAsRoot can then make the root. Loads are awaited
 * with a LoadWatcher on the page's web view, keys are delivered by activating the view's own
 * shortcuts, and alerts are read from the visible message dialogs among GTK's toplevels.
 */
#include "support/PageHarness.h"

#include <adwaita.h>

#include "linux/ui/GtkWindowHost.h"
#include "linux/webkit/WebKitPageWebView.h"
#include "ui/Storyboard.h"

namespace quorvilander::testing {

namespace {

BrowserPageUiTest::Page pageOf(std::shared_ptr<WebContentViewController> controller)
{
    BrowserPageUiTest::Page page;
    page.controller = std::move(controller);
    // A null controller gives a Page whose members are all empty, which showFirstPage reports as
    // not the browser page.
    if (!page.controller)
        return page;
    // The view and web view are reached by casting to the Linux host types behind the controller.
    page.view = dynamic_cast<linux_host::GtkWebContentView*>(page.controller->view());
    page.webView = std::dynamic_pointer_cast<linux_host::WebKitPageWebView>(page.controller->contentWebView)->webView();
    return page;
}

bool triggerIncludes(GtkShortcutTrigger* trigger, GtkShortcutTrigger* key)
{
    // Alternative triggers form a tree of pairs, e.g. two keys joined with |, so both branches are
    // searched until a leaf equals the wanted key.
    if (GTK_IS_ALTERNATIVE_TRIGGER(trigger)) {
        auto* alternative = GTK_ALTERNATIVE_TRIGGER(trigger);
        return triggerIncludes(gtk_alternative_trigger_get_first(alternative), key) ||
               triggerIncludes(gtk_alternative_trigger_get_second(alternative), key);
    }
    return gtk_shortcut_trigger_equal(trigger, key);
}

}  // namespace

BrowserPageUiTest::BrowserPageUiTest()
{
    requireDisplay();
    QuorvilanderAnalytics::setClient(analytics);
    store.setBool(settings.sawTutorialKey, true);
    EXPECT_TRUE(g_application_register(G_APPLICATION(app.gtkApplication()), nullptr, nullptr));
}

BrowserPageUiTest::~BrowserPageUiTest()
{
    QuorvilanderAnalytics::setClient(nullptr);
}

BrowserPageUiTest::Page BrowserPageUiTest::showFirstPage()
{
    app.present(std::nullopt);
    // The window content is resized to the phone size before the root is read and its load
    // awaited.
    EXPECT_TRUE(resizeWindowContent(window(), phoneWidth, phoneHeight));
    Page page = pageOf(std::dynamic_pointer_cast<WebContentViewController>(app.windowHost()->rootViewController()));
    EXPECT_TRUE(page.controller) << "the first screen is not the browser page";
    if (page.controller) {
        // Only a browser page has a web view to wait on.
        EXPECT_TRUE(waitUntilLoaded(page.webView)) << "the first page did not load";
    }
    return page;
}

BrowserPageUiTest::Page BrowserPageUiTest::makePage()
{
    return pageOf(instantiateFromStoryboard<WebContentViewController>());
}

void BrowserPageUiTest::showAsRoot(const Page& page)
{
    // The watcher is made before the root is set, so it already exists when that call starts the
    // load; a finished or a failed load both end the wait.
    LoadWatcher loads(page.webView);
    app.windowHost()->setRootViewController(page.controller);
    EXPECT_TRUE(runUntil([&] { return loads.finished() + loads.failed() >= 1; })) << "the page did not load";
}

void BrowserPageUiTest::typeAddress(const Page& page, const std::string& text)
{
    gtk_widget_grab_focus(GTK_WIDGET(page.view->urlTextField()));
    gtk_editable_set_text(GTK_EDITABLE(page.view->urlTextField()), text.c_str());
    // Emitting activate acts as Enter in the field, after the text has been set directly.
    g_signal_emit_by_name(page.view->urlTextField(), "activate");
}

bool BrowserPageUiTest::waitForLoads(const Page& page, int count)
{
    LoadWatcher loads(page.webView);
    return runUntil([&] { return loads.finished() >= count; });
}

bool BrowserPageUiTest::press(const Page& page, const char* key)
{
    // The shortcut is found among the page widget's own shortcut controllers rather than sent as a
    // key event, so no focused window is needed.
    GtkShortcutTrigger* wanted = gtk_shortcut_trigger_parse_string(key);
    bool handled = false;
    GListModel* controllers = gtk_widget_observe_controllers(page.view->widget());
    // g_list_model_get_item returns a new reference, released after each item; both loops stop at
    // the first shortcut whose action reports it handled the key.
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !handled; ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
            for (guint j = 0; j < g_list_model_get_n_items(G_LIST_MODEL(controller)) && !handled; ++j) {
                auto* shortcut = GTK_SHORTCUT(g_list_model_get_item(G_LIST_MODEL(controller), j));
                if (triggerIncludes(gtk_shortcut_get_trigger(shortcut), wanted))
                    handled = gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut), GTK_SHORTCUT_ACTION_EXCLUSIVE,
                                                           page.view->widget(), nullptr);
                g_object_unref(shortcut);
            }
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    g_object_unref(wanted);
    return handled;
}

std::vector<BrowserPageUiTest::Alert> BrowserPageUiTest::alerts() const
{
    std::vector<Alert> shown;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* toplevel = static_cast<GObject*>(g_list_model_get_item(toplevels, i));
        if (ADW_IS_MESSAGE_DIALOG(toplevel) && gtk_widget_get_visible(GTK_WIDGET(toplevel))) {
            auto* dialog = ADW_MESSAGE_DIALOG(toplevel);
            const char* body = adw_message_dialog_get_body(dialog);
            // Each alert records its heading, its body (empty when none) and the label of its
            // default response (empty when none).
            const char* response = adw_message_dialog_get_default_response(dialog);
            shown.push_back({adw_message_dialog_get_heading(dialog), body ? body : "",
                             response ? adw_message_dialog_get_response_label(dialog, response) : ""});
        }
        g_object_unref(toplevel);
    }
    return shown;
}

bool BrowserPageUiTest::waitForAlert()
{
    // Polls until at least one message dialog is visible.
    return runUntil([&] { return !alerts().empty(); });
}

}  // namespace quorvilander::testing
