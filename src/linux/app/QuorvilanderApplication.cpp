/*
 * Owns the libadwaita application and drives the app from launch to exit. The constructor
 * registers the command-line options and the GApplication signal handlers. startUp runs once and
 * installs the platform adapters, the quit action, the Unix signal handlers and the screens.
 * onCommandLine reads the options of the launch that starts the app, and present connects the
 * scene and opens any address. After the scene connects, work waits for the first drawn screen,
 * which is where the screenshot and exit-after-load options hook in. The camera is held while
 * nobody can see the window, and terminate saves the window geometry and notifies the delegate
 * exactly once.
 */
#include "linux/app/QuorvilanderApplication.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

#include "BuildConfig.h"
#include "analytics/QuorvilanderAnalytics.h"
#include "linux/services/CameraModule.h"
#include "linux/screens/ScreenRegistry.h"
#include "linux/services/GioUrlOpener.h"
#include "linux/services/MonitorDeviceInfo.h"
#include "linux/services/SoupRemoteConfigClient.h"
#include "linux/services/StartupTrace.h"
#include "linux/services/Translations.h"
#include "linux/services/UsageAnalytics.h"
#include "linux/ui/AppStyle.h"
#include "linux/ui/GtkWindowHost.h"
#include "linux/ui/ScreenWidget.h"
#include "linux/ui/SoftwareRendering.h"
#include "linux/ui/ToastStoreReview.h"
#include "linux/ui/WidgetScreenshot.h"
#include "platform/Translation.h"
#include "storage/SettingsManager.h"
#include "ui/Storyboard.h"

namespace quorvilander::linux_host {
namespace {

// A separate instance gets an id of its own, so that several can live in one process and on one
// session bus without claiming each other's object paths.
std::string applicationId(QuorvilanderApplication::Instance instance)
{
    // Single instances share the plain build id, so GApplication hands a second launch to the
    // running one. A separate instance gets the process id plus a per-process counter: the second
    // separate instance in process 4242 ends in .Instance4242x2.
    if (instance == QuorvilanderApplication::Instance::single)
        return build::appId;
    static int counter = 0;
    return std::string(build::appId) + ".Instance" + std::to_string(getpid()) + "x" + std::to_string(++counter);
}

// Depth-first search of the widget and its children, in order, returning the first web view found.
// It returns null for a null widget or when there is no web view.
WebKitWebView* findWebView(GtkWidget* widget)
{
    if (!widget)
        return nullptr;
    if (WEBKIT_IS_WEB_VIEW(widget))
        return WEBKIT_WEB_VIEW(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (WebKitWebView* found = findWebView(child))
            return found;
    return nullptr;
}

}  // namespace

// HANDLES_COMMAND_LINE routes every launch, local or forwarded from another process, through
// onCommandLine. NON_UNIQUE keeps separate instances from taking over one another's launches.
QuorvilanderApplication::QuorvilanderApplication(Instance instance)
    : application_(GObjectPtr<AdwApplication>::adopt(adw_application_new(
          applicationId(instance).c_str(),
          static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                         (instance == Instance::separate ? G_APPLICATION_NON_UNIQUE : 0)))))
    , storeReview_(std::make_shared<ToastStoreReview>())
    , appDelegate_(std::make_unique<AppDelegate>(storeReview_))
    , sceneDelegate_(std::make_shared<SceneDelegate>())
{
    // The translations, the main queue and the shared camera source are installed before
    // g_application_run can emit any signal.
    bindTranslations();
    setMainQueue(&mainQueue_);
    CameraGestureRecognizer::setSharedCamera(faceTrackingCameraFromModule);
    // The entries have no arg_data, so GLib stores the parsed values in the options dict, which
    // onCommandLine reads. The all-null entry ends the list.
    static const GOptionEntry options[] = {
        {"screenshot", 0, 0, G_OPTION_ARG_FILENAME, nullptr,
         N_("Save a PNG of the window once the first page is drawn, then quit"), N_("FILE")},
        {"camera", 0, 0, G_OPTION_ARG_FILENAME, nullptr,
         N_("Use a video file or an image as the camera for face tracking (played at its own rate, looped)"), N_("PATH")},
        {"exit-after-load", 0, 0, G_OPTION_ARG_NONE, nullptr,
         N_("Quit once the first page has loaded and been drawn (for start-up measurements)"), nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    g_application_add_main_option_entries(G_APPLICATION(application_.get()), options);
    signals_.connect(application_.get(), "startup", G_CALLBACK(onStartup), this);
    signals_.connect(application_.get(), "shutdown", G_CALLBACK(onShutdown), this);
    signals_.connect(application_.get(), "command-line", G_CALLBACK(onCommandLine), this);
    // The session tells a registered application when the screen saver (and with it the lock
    // screen) comes on. Test instances stay out of the session.
    if (instance == Instance::single)
        g_object_set(application_.get(), "register-session", TRUE, nullptr);
    signals_.connect(application_.get(), "notify::screensaver-active", G_CALLBACK(onVisibilityChanged), this);
}

// The order of teardown matters. Unix signal sources and handlers go first, so no callback reaches
// a half-destroyed object. The window and tabs go while the main queue is still installed. Shared
// camera capture stops before the main queue is cleared.
QuorvilanderApplication::~QuorvilanderApplication()
{
    for (guint& source : signalSources_)
        if (source)
            g_source_remove(std::exchange(source, 0));
    signals_.disconnectAll();
    storeReview_->attach(nullptr);
    windowHost_ = nullptr;
    sceneDelegate_->window.reset();
    // The tabs go with the window, while the main queue still runs.
    tabs_.currentTabs.clear();
    // g_application_quit is only called on an application that actually registered.
    if (g_application_get_is_registered(G_APPLICATION(application_.get())))
        g_application_quit(G_APPLICATION(application_.get()));
    // The capture thread hands frames to the main queue; it must end before the queue does.
    CameraGestureRecognizer::stopSharedCapture();
    setMainQueue(nullptr);
}

GtkWindow* QuorvilanderApplication::window() const
{
    return windowHost_ ? windowHost_->gtkWindow() : nullptr;
}

GtkWindowHost* QuorvilanderApplication::windowHost() const
{
    return windowHost_;
}

WebKitWebView* QuorvilanderApplication::webView() const
{
    // There is no web view until connectScene has given the scene a window.
    if (!sceneDelegate_->window)
        return nullptr;
    return findWebView(ScreenWidget::widgetFor(sceneDelegate_->window->rootViewController()));
}

void QuorvilanderApplication::onStartup(GApplication*, gpointer self)
{
    static_cast<QuorvilanderApplication*>(self)->startUp();
}

void QuorvilanderApplication::startUp()
{
    // startUp is reached both from the startup signal and from present, so this flag makes the
    // second call do nothing.
    if (started_)
        return;
    started_ = true;
    startupMark("startup");
    chooseRendererForThisMachine();
    installAppStyle();

    // The platform adapters, before anything can use them. One already set (by a test) stays.
    if (!sharedUrlOpener())
        setSharedUrlOpener(std::make_shared<GioUrlOpener>());
    // The object is function-static, so the pointer given to setDeviceInfo stays valid for the
    // rest of the process.
    static const MonitorDeviceInfo monitorDevice;
    setDeviceInfo(&monitorDevice);
    if (!QuorvilanderAnalytics::client())
        QuorvilanderAnalytics::setClient(makeUsageAnalyticsClient());
    if (!sharedRemoteConfigClient())
        setSharedRemoteConfigClient(std::make_shared<SoupRemoteConfigClient>());

    static const GActionEntry actions[] = {{"quit", onQuitAction, nullptr, nullptr, nullptr, {}}};
    // this becomes the user data that onQuitAction receives.
    g_action_map_add_action_entries(G_ACTION_MAP(application_.get()), actions, G_N_ELEMENTS(actions), this);
    static const char* const quitKeys[] = {"<Control>q", nullptr};
    gtk_application_set_accels_for_action(GTK_APPLICATION(application_.get()), "app.quit", quitKeys);

    // Each handler returns G_SOURCE_CONTINUE, so a repeated signal asks to quit again, which
    // terminate's flag makes harmless. The SIGTERM id goes in slot 0 and the SIGINT id in slot 1,
    // so the destructor can remove both.
    for (int signal : {SIGTERM, SIGINT}) {
        guint id = g_unix_signal_add(signal, +[](gpointer self) -> gboolean {
            static_cast<QuorvilanderApplication*>(self)->quit();
            return G_SOURCE_CONTINUE;
        }, this);
        signalSources_[signal == SIGTERM ? 0 : 1] = id;
    }

    // The screens are registered before didFinishLaunching, so the delegate can show them.
    registerAllScreens(Storyboard::main());
    appDelegate_->didFinishLaunching();
    startupMark("launch finished");
}

void QuorvilanderApplication::onShutdown(GApplication*, gpointer self)
{
    static_cast<QuorvilanderApplication*>(self)->terminate();
}

void QuorvilanderApplication::onQuitAction(GSimpleAction*, GVariant*, gpointer self)
{
    static_cast<QuorvilanderApplication*>(self)->quit();
}

int QuorvilanderApplication::onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer data)
{
    auto* self = static_cast<QuorvilanderApplication*>(data);
    // The measuring and camera options only apply to the launch that starts the app.
    if (!g_application_command_line_get_is_remote(commandLine)) {
        GVariantDict* options = g_application_command_line_get_options_dict(commandLine);
        const char* screenshot = nullptr;
        // ^&ay borrows the filename bytes from the dict without copying them, and the string is
        // copied into screenshotPath_ at once. An empty path is treated as no screenshot.
        if (g_variant_dict_lookup(options, "screenshot", "^&ay", &screenshot) && screenshot && *screenshot)
            self->screenshotPath_ = screenshot;
        // The camera is chosen before the first page starts face tracking, and for the whole run.
        const char* camera = nullptr;
        if (g_variant_dict_lookup(options, "camera", "^&ay", &camera) && camera)
            useCameraFileFromModule(camera);
        gboolean exitAfterLoad = FALSE;
        // The flag keeps its default unless the option was actually given.
        if (g_variant_dict_lookup(options, "exit-after-load", "b", &exitAfterLoad))
            self->exitAfterLoad_ = exitAfterLoad;
    }

    int argc = 0;
    g_auto(GStrv) argv = g_application_command_line_get_arguments(commandLine, &argc);
    std::optional<std::string> address;
    // Only argv[1], the first argument after the program name, is taken; any further arguments are
    // ignored.
    if (argc > 1) {
        // Typed text and addresses are UTF-8; other bytes cannot be what the user meant to open.
        // The launch that gave them is told, and the window is left as it was.
        if (!g_utf8_validate(argv[1], -1, nullptr)) {
            g_application_command_line_printerr(commandLine, _("%1$s: the address to open is not valid UTF-8 text\n"),
                                                build::appName);
            // This status goes to the launching process, so a remote launch gets the error while
            // the running window is left untouched.
            return invalidAddressStatus;
        }
        address = argv[1];
    }
    self->present(address);
    return 0;
}

void QuorvilanderApplication::present(const std::optional<std::string>& address)
{
    // present is public and may run before the startup signal has fired, so startUp is called here
    // too.
    startUp();
    if (!sceneDelegate_->window)
        connectScene();
    if (address)
        sceneDelegate_->openAddress(*address);
    // A window that the scene has left hidden is not forced onto the screen.
    if (sceneDelegate_->window && sceneDelegate_->window->isVisible())
        gtk_window_present(window());
}

void QuorvilanderApplication::connectScene()
{
    auto host = std::make_unique<GtkWindowHost>(GTK_APPLICATION(application_.get()));
    // windowHost_ keeps a raw pointer while ownership of the host moves to the scene delegate in
    // sceneWillConnect.
    windowHost_ = host.get();
    windowGeometry_.emplace(SettingsManager::shared().userDefaults);
    // The geometry is restored before the window is first shown, as WindowGeometryKeeper requires.
    windowGeometry_->restore(host->gtkWindow());
    // terminate runs while the window still exists, so its geometry can be kept. Returning FALSE
    // lets the close go ahead.
    g_signal_connect(host->gtkWindow(), "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
        static_cast<QuorvilanderApplication*>(self)->terminate();
        return FALSE;
    }), this);
    // Visibility, mapping and unmapping all re-evaluate the camera hold.
    signals_.connect(host->gtkWindow(), "notify::visible", G_CALLBACK(onVisibilityChanged), this);
    signals_.connect(host->gtkWindow(), "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
        onVisibilityChanged(nullptr, nullptr, self);
    }), this);
    signals_.connect(host->gtkWindow(), "unmap", G_CALLBACK(+[](GtkWidget*, gpointer self) {
        onVisibilityChanged(nullptr, nullptr, self);
    }), this);
    sceneDelegate_->sceneWillConnect(std::move(host));
    startupMark("scene connected");
    storeReview_->attach(windowHost_);
    // The rest of the launch (the launch count, the remote fetch, a review request) waits until
    // the first page is on screen, so that it does not delay it.
    whenFirstScreenDrawn([this] { appDelegate_->didShowFirstScreen(); });
    // Either option makes this launch quit after the first page is drawn, with a screenshot taken
    // only when a path was given.
    if (screenshotPath_ || exitAfterLoad_)
        quitWhenFirstPageDrawn(screenshotPath_.has_value());
}

void QuorvilanderApplication::whenFirstScreenDrawn(std::function<void()> work)
{
    // The weak pointer expires when the application is destroyed, so queued work that fires later
    // does nothing.
    auto guarded = [alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (!alive.expired())
            work();
    };
    WebKitWebView* view = webView();
    // Without a window host there is nothing to wait on, and the work is dropped.
    if (!view || !windowHost_) {
        // A first screen without a page (the tutorial) counts as drawn with the window.
        if (windowHost_)
            windowHost_->afterNextFrame(std::move(guarded));
        return;
    }
    // The Waiting record is heap-allocated and freed by the closure's destroy notify when the
    // handler is disconnected.
    struct Waiting {
        QuorvilanderApplication* application;
        std::function<void()> work;
    };
    g_signal_connect_data(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        // Only the finished event passes; WebKit also emits it after a failed load.
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        auto* waiting = static_cast<Waiting*>(data);
        // The work and the application pointer are moved out first, because disconnecting runs the
        // destroy notify that deletes waiting.
        auto work = std::move(waiting->work);
        QuorvilanderApplication* application = waiting->application;
        g_signal_handlers_disconnect_by_data(view, data);
        if (application->windowHost_)
            application->windowHost_->afterNextFrame(std::move(work));
    }), new Waiting{this, std::move(guarded)}, +[](gpointer data, GClosure*) { delete static_cast<Waiting*>(data); },
                          G_CONNECT_DEFAULT);
}

void QuorvilanderApplication::quitWhenFirstPageDrawn(bool screenshot)
{
    auto finish = [this, screenshot] {
        startupMark("page drawn");
        if (!screenshot) {
            quit();
            return;
        }
        // Give the engine a moment to paint the finished page, then capture the window as the next
        // frame leaves it.
        screenshotDelay_.runOnceAfter(std::chrono::seconds(2), [this] {
            renderWidgetAfterNextPaint(GTK_WIDGET(window()), [this](GObjectPtr<GdkTexture> picture) {
                if (savePng(picture.get(), *screenshotPath_))
                    std::printf("Screenshot saved to %s\n", screenshotPath_->c_str());
                else
                    std::fprintf(stderr, "Could not save a screenshot to %s\n", screenshotPath_->c_str());
                // Flushing before quit makes sure the message line is written even when stdout is
                // buffered.
                std::fflush(stdout);
                quit();
            });
        });
    };
    whenFirstScreenDrawn(std::move(finish));
}

void QuorvilanderApplication::onVisibilityChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<QuorvilanderApplication*>(data)->updateCameraHold();
}

void QuorvilanderApplication::updateCameraHold()
{
    GtkWindow* window = this->window();
    // The surface exists from the window's first mapping; its state tells a minimised window.
    if (window && gtk_widget_get_realized(GTK_WIDGET(window))) {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        // A connection is made once per new surface, so a window that is re-realized with a fresh
        // surface is still watched.
        if (surface && surface != watchedSurface_) {
            watchedSurface_ = surface;
            signals_.connect(surface, "notify::state", G_CALLBACK(onVisibilityChanged), this);
        }
    }
    bool minimised = false;
    if (watchedSurface_ && GDK_IS_TOPLEVEL(watchedSurface_))
        minimised = gdk_toplevel_get_state(GDK_TOPLEVEL(watchedSurface_)) & GDK_TOPLEVEL_STATE_MINIMIZED;
    gboolean screenSaverOn = FALSE;
    g_object_get(application_.get(), "screensaver-active", &screenSaverOn, nullptr);
    // Any of a hidden window, a minimised window or an active screen saver holds the camera. For
    // example, a mapped window with the screen saver on gives seen false, and the camera is held.
    const bool seen = window && gtk_widget_get_mapped(GTK_WIDGET(window)) && !minimised && !screenSaverOn;
    CameraGestureRecognizer::holdSharedCamera(!seen);
}

void QuorvilanderApplication::terminate()
{
    // Before startUp there is nothing to save, and the flag makes the save happen exactly once,
    // whether it comes from the close request, shutdown or quit.
    if (terminated_ || !started_)
        return;
    terminated_ = true;
    if (windowGeometry_ && window())
        windowGeometry_->keep(window());
    appDelegate_->willTerminate();
}

void QuorvilanderApplication::quit()
{
    // The save runs before the window closes. The close request that follows calls terminate
    // again, and that call returns at once.
    terminate();
    if (GtkWindow* window = this->window())
        gtk_window_close(window);
    g_application_quit(G_APPLICATION(application_.get()));
}

int QuorvilanderApplication::run(int argc, char** argv)
{
    startupMark("run");
    return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

}  // namespace quorvilander::linux_host
