#pragma once

#include <adwaita.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "app/SceneDelegate.h"
#include "browser/NavigationManager.h"
#include "linux/app/WindowGeometryKeeper.h"
#include "linux/services/GLibMainQueue.h"
#include "linux/services/GObjectPtr.h"
#include "linux/services/MainLoopSource.h"
#include "linux/services/SignalConnections.h"

namespace quorvilander::linux_host {

class GtkWindowHost;
class ToastStoreReview;

// The application: one instance per session (a second launch hands its address to the running
// window), the platform adapters, the screens, the launch sequence, the scene with its window,
// and the orderly termination (closing the window, Ctrl+Q, SIGTERM, SIGINT), which runs the
// termination save once. The window opens at the size it had when the app last ended.
class QuorvilanderApplication {
public:
    enum class Instance { single, separate };
    // The exit status of a launch whose address is not valid UTF-8 (the window, if any, stays as
    // it was).
    static constexpr int invalidAddressStatus = 2;
    // `separate` runs without claiming the app's bus name (tests run many copies side by side).
    explicit QuorvilanderApplication(Instance instance = Instance::single);
    ~QuorvilanderApplication();
    QuorvilanderApplication(const QuorvilanderApplication&) = delete;
    QuorvilanderApplication& operator=(const QuorvilanderApplication&) = delete;

    int run(int argc, char** argv);

    AdwApplication* gtkApplication() const { return application_.get(); }
    GtkWindow* window() const;
    GtkWindowHost* windowHost() const;
    // The web view of the screen at the window's root, if it has one.
    WebKitWebView* webView() const;
    AppDelegate& appDelegate() { return *appDelegate_; }
    SceneDelegate& sceneDelegate() { return *sceneDelegate_; }

    // Connects the scene (the window and its first screen) on first use, hands it the address
    // (typed text or an address) when there is one, and brings the window to the front.
    void present(const std::optional<std::string>& address);
    // The orderly termination: the termination save, then the window closes and the app quits.
    void quit();

private:
    static void onStartup(GApplication*, gpointer self);
    static void onShutdown(GApplication*, gpointer self);
    static int onCommandLine(GApplication*, GApplicationCommandLine*, gpointer self);
    static void onQuitAction(GSimpleAction*, GVariant*, gpointer self);
    void startUp();
    void connectScene();
    void terminate();
    // Runs `work` from the main loop once the first screen has been drawn: for the browser page,
    // the first frame after its first load finished (or failed); for the tutorial, its first frame.
    // Nothing runs once the application is gone.
    void whenFirstScreenDrawn(std::function<void()> work);
    void quitWhenFirstPageDrawn(bool screenshot);
    // Holds the camera off while nobody can see the app: the window hidden or minimised, or the
    // screen saver (the lock screen) on.
    void updateCameraHold();
    static void onVisibilityChanged(GObject*, GParamSpec*, gpointer self);

    // The open tabs. The application owns the tab list, which owns each tab's page (and with it
    // the page's web view and widgets); `NavigationManager::shared()` answers with this list while
    // the application lives.
    NavigationManager tabs_;
    NavigationManager::ScopedShared tabsInstalled_{tabs_};
    GLibMainQueue mainQueue_;
    GObjectPtr<AdwApplication> application_;
    std::shared_ptr<ToastStoreReview> storeReview_;
    std::unique_ptr<AppDelegate> appDelegate_;
    std::shared_ptr<SceneDelegate> sceneDelegate_;
    GtkWindowHost* windowHost_ = nullptr;
    std::optional<WindowGeometryKeeper> windowGeometry_;
    std::optional<std::string> screenshotPath_;
    // The pause before the screenshot; it goes with the application.
    MainLoopSource screenshotDelay_;
    bool exitAfterLoad_ = false;
    bool started_ = false;
    bool terminated_ = false;
    guint signalSources_[2] = {0, 0};
    SignalConnections signals_;
    GdkSurface* watchedSurface_ = nullptr;
    // Work waiting for a frame holds this weakly.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvilander::linux_host
