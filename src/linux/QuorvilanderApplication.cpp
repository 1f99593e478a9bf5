/*
 * Sets up the Adwaita application that hosts one browser window with a WebKit view. The
 * constructor installs the main queue and a --screenshot option. g_application_run then hands each
 * command line, the first one or one forwarded from a later launch, to onCommandLine, which
 * records the screenshot path and calls present. present builds the window on first use and loads
 * the given address or the bundled start page. When a screenshot path is set, the window is
 * captured after the page finishes loading and the app then quits.
 */
#include "linux/QuorvilanderApplication.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "BuildConfig.h"
#include "browser/AddressResolver.h"
#include "linux/DataDirectoryBundle.h"
#include "linux/WidgetScreenshot.h"

namespace quorvilander::linux_host {

// Holds pointers to widgets owned by GTK, with the web view set as the window's content; the
// application owns this struct through a unique_ptr.
struct BrowserWindow {
    GtkWindow* window = nullptr;
    WebKitWebView* webView = nullptr;
};

namespace {

// A separate instance gets an id of its own, so that several can live in one process and on one
// session bus without claiming each other's object paths.
std::string applicationId(QuorvilanderApplication::Instance instance)
{
    if (instance == QuorvilanderApplication::Instance::single)
        return build::appId;
    // Numbers the separate instances within one process: with process id 4321, the first gets
    // appId plus ".Instance4321x1" and the second "x2".
    static int counter = 0;
    return std::string(build::appId) + ".Instance" + std::to_string(getpid()) + "x" + std::to_string(++counter);
}

}  // namespace

QuorvilanderApplication::QuorvilanderApplication(Instance instance)
    : application_(GObjectPtr<AdwApplication>::adopt(adw_application_new(
          applicationId(instance).c_str(),
          static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                         (instance == Instance::separate ? G_APPLICATION_NON_UNIQUE : 0)))))
{
    // Installed for as long as this object lives; the destructor clears it as its last step.
    setMainQueue(&mainQueue_);
    // The entry has no storage pointer, so GLib puts its value into the options dictionary that
    // onCommandLine reads.
    static const GOptionEntry options[] = {
        {"screenshot", 0, 0, G_OPTION_ARG_FILENAME, nullptr,
         "Save a PNG of the window once the page is drawn, then quit", "FILE"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    g_application_add_main_option_entries(G_APPLICATION(application_.get()), options);
    g_signal_connect(application_.get(), "command-line", G_CALLBACK(onCommandLine), this);
}

QuorvilanderApplication::~QuorvilanderApplication()
{
    // The window is destroyed first. The application is then quit only if it was registered, which
    // happens once run has started.
    if (window_ && window_->window)
        gtk_window_destroy(window_->window);
    if (g_application_get_is_registered(G_APPLICATION(application_.get())))
        g_application_quit(G_APPLICATION(application_.get()));
    setMainQueue(nullptr);
}

GtkWindow* QuorvilanderApplication::window() const
{
    return window_ ? window_->window : nullptr;
}

WebKitWebView* QuorvilanderApplication::webView() const
{
    return window_ ? window_->webView : nullptr;
}

int QuorvilanderApplication::onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer data)
{
    auto* self = static_cast<QuorvilanderApplication*>(data);
    GVariantDict* options = g_application_command_line_get_options_dict(commandLine);
    const char* screenshot = nullptr;
    // The filename comes back as a byte string. An empty path is ignored and leaves any earlier
    // path in place.
    if (g_variant_dict_lookup(options, "screenshot", "^&ay", &screenshot) && screenshot && *screenshot)
        self->screenshotPath_ = screenshot;

    int argc = 0;
    g_auto(GStrv) argv = g_application_command_line_get_arguments(commandLine, &argc);
    std::optional<std::string> address;
    // The first argument after the program name is taken as the address; any further ones are
    // ignored.
    if (argc > 1)
        address = argv[1];
    self->present(address);
    // Zero is the exit status passed back to the launching command line.
    return 0;
}

void QuorvilanderApplication::present(const std::optional<std::string>& address)
{
    // Later calls, such as from a second launch, reuse the existing window and only load the new
    // address.
    if (!window_) {
        window_ = std::make_unique<BrowserWindow>();
        GtkWidget* window = adw_application_window_new(GTK_APPLICATION(application_.get()));
        gtk_window_set_title(GTK_WINDOW(window), "Quorvilander");
        gtk_window_set_default_size(GTK_WINDOW(window), 360, 720);
        GtkWidget* webView = webkit_web_view_new();
        adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), webView);
        window_->window = GTK_WINDOW(window);
        window_->webView = WEBKIT_WEB_VIEW(webView);
        // The capture is connected only when the window is made, so a path set by a later command
        // line has no effect.
        if (screenshotPath_)
            scheduleScreenshot();
    }
    std::string target;
    if (address) {
        target = resolveAddress(*address);
    } else if (auto page = DataDirectoryBundle().urlForResource("defaultPage", "html")) {
        target = *page;
    }
    // With no address and no bundled start page nothing is loaded, but the window is still shown.
    if (!target.empty())
        webkit_web_view_load_uri(window_->webView, target.c_str());
    gtk_window_present(window_->window);
}

void QuorvilanderApplication::scheduleScreenshot()
{
    // Runs on every load event but acts only on a finished load, and each finished load starts its
    // own timer.
    g_signal_connect(window_->webView, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        auto* self = static_cast<QuorvilanderApplication*>(data);
        // Give the engine a moment to paint the finished page before the window is captured.
        g_timeout_add(2000, +[](gpointer data) -> gboolean {
            auto* self = static_cast<QuorvilanderApplication*>(data);
            GtkWidget* window = GTK_WIDGET(self->window());
            // Success or failure is printed, and the app quits either way.
            if (saveWidgetScreenshot(window, *self->screenshotPath_))
                std::printf("Screenshot saved to %s\n", self->screenshotPath_->c_str());
            else
                std::fprintf(stderr, "Could not save a screenshot to %s\n", self->screenshotPath_->c_str());
            std::fflush(stdout);
            // Quitting ends the main loop inside run, which then returns.
            g_application_quit(G_APPLICATION(self->gtkApplication()));
            return G_SOURCE_REMOVE;
        }, self);
    }), this);
}

int QuorvilanderApplication::run(int argc, char** argv)
{
    // Blocks in the main loop until the application quits, then returns its exit status.
    return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

}  // namespace quorvilander::linux_host
