#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/QuorvilanderAnalytics.h"
#include "browser/FontSizeManager.h"
#include "browser/NavigationManager.h"
#include "browser/WebContentViewController.h"
#include "facetracking/CameraGestureRecognizer.h"
#include "linux/app/QuorvilanderApplication.h"
#include "linux/screens/GtkWebContentView.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"

namespace quorvilander::testing {

// The app in process with its browser page on the real web engine, in a window of a phone's size,
// with the shared objects of the test: preferences in memory (the tutorial already seen), a
// phone's text size, recorded usage events, a recognizer without camera and its own list of tabs.
class BrowserPageUiTest : public ::testing::Test {
public:
    struct Page {
        std::shared_ptr<WebContentViewController> controller;
        linux_host::GtkWebContentView* view = nullptr;
        WebKitWebView* webView = nullptr;
    };

protected:
    static constexpr int phoneWidth = 360;
    static constexpr int phoneHeight = 720;

    BrowserPageUiTest();
    ~BrowserPageUiTest() override;

    // Starts the app: its first screen is a page, whose first load this waits for.
    Page showFirstPage();
    // A new page made by the storyboard; its view has not loaded.
    Page makePage();
    // Makes the page the window's root (its view loads and it appears) and waits for its first load.
    void showAsRoot(const Page& page);
    // Types the text into the address field and presses Enter.
    void typeAddress(const Page& page, const std::string& text);
    // Runs the main loop until the page has finished `count` more loads (or failed them).
    bool waitForLoads(const Page& page, int count = 1);
    // Presses a key of the page's keyboard table: finds the shortcut whose trigger includes the
    // key and runs its action as the key would. False when no shortcut took it.
    bool press(const Page& page, const char* key);

    struct Alert {
        std::string title, message, button;
        friend bool operator==(const Alert&, const Alert&) = default;
    };
    // The alerts the window shows now.
    std::vector<Alert> alerts() const;
    bool waitForAlert();

    std::vector<std::string> eventNames() const { return analytics->eventNames(); }
    GtkWindow* window() const { return app.window(); }

    IsolatedXdg xdg;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    FontSizeManager fontSize{settings, DeviceIdiom::phone};
    FontSizeManager::ScopedShared sharedFontSize{fontSize};
    CameraGestureRecognizer recognizer;
    CameraGestureRecognizer::ScopedShared sharedRecognizer{recognizer};
    std::shared_ptr<RecordingAnalyticsClient> analytics = std::make_shared<RecordingAnalyticsClient>();
    linux_host::QuorvilanderApplication app{linux_host::QuorvilanderApplication::Instance::separate};
    // The application's own open tabs.
    NavigationManager& tabs = NavigationManager::shared();
};

}  // namespace quorvilander::testing
