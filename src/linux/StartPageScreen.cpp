/*
 * Wraps one WebKit web view as a screen. It loads the bundled start page when its view loads,
 * opens resolved addresses on request, and copies the page title into its own title whenever the
 * title changes.
 */
#include "linux/StartPageScreen.h"

#include "app/Storyboard.h"
#include "browser/AddressResolver.h"
#include "linux/DataDirectoryBundle.h"
#include "linux/ViewHost.h"

namespace quorvilander::linux_host {

StartPageScreen::StartPageScreen()
    : webView_(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new())))
{
    g_signal_connect(webView_, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer data) {
        const char* title = webkit_web_view_get_title(view);
        // A page without a title clears the screen's title instead of passing null.
        static_cast<StartPageScreen*>(data)->setTitle(title ? title : "");
    }), this);
}

StartPageScreen::~StartPageScreen()
{
    // Handlers are disconnected before the reference is dropped, because another holder could keep
    // the view alive and a later title change would then reach a destroyed screen.
    g_signal_handlers_disconnect_by_data(webView_, this);
    g_object_unref(webView_);
}

void StartPageScreen::viewDidLoad()
{
    // With no bundled page the view stays empty.
    if (auto page = DataDirectoryBundle().urlForResource("defaultPage", "html"))
        webkit_web_view_load_uri(webView_, page->c_str());
}

void StartPageScreen::openAddress(const std::string& text)
{
    webkit_web_view_load_uri(webView_, resolveAddress(text).c_str());
}

void registerStartPageScreen(Storyboard& storyboard)
{
    storyboard.setInitialFactory([] {
        auto screen = std::make_shared<StartPageScreen>();
        // Attached to the shared host before the storyboard receives it.
        ViewHost::shared().attach(screen, GTK_WIDGET(screen->webView()));
        return std::static_pointer_cast<ViewController>(screen);
    });
}

}  // namespace quorvilander::linux_host
