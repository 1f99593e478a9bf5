#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "analytics/QuorvilanderAnalytics.h"
#include "app/AppDelegate.h"
#include "browser/FontSizeManager.h"
#include "browser/NavigationManager.h"
#include "browser/PageScreens.h"
#include "browser/WebContentViewController.h"
#include "facetracking/CameraGestureRecognizer.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/FakeWindow.h"
#include "support/Fakes.h"
#include "support/PageFakes.h"

namespace quorvilander::testing {

// A camera that counts its starts and stops and never delivers a frame.
class CountingFrameSource final : public FrameSource {
public:
    bool hasDevice() const override { return true; }
    FrameLayout layout() const override { return FrameLayout::upright; }
    void start(FrameHandler, FailureHandler) override { ++starts; }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

class NoFaceDetector final : public FaceDetector {
public:
    std::vector<FaceRect> featuresInImage(const VideoFrame&, ImageOrientation) override { return {}; }
};

// One browser page with fakes all around: its web view, its view, the window, the app delegate,
// the preferences, the analytics client, the console, the text size, the recognizer and the
// open tabs, each installed as the process's own for the test.
class PageTest : public ::testing::Test {
public:
    static constexpr const char* startPageUrl = "file:///usr/share/quorvilander/defaultPage.html";

protected:

    PageTest()
    {
        QuorvilanderAnalytics::setClient(analytics);
        resources->urls["defaultPage.html"] = startPageUrl;
    }
    ~PageTest() override
    {
        QuorvilanderAnalytics::setClient(nullptr);
        PageScreens::shared() = {};
    }

    struct Page {
        std::shared_ptr<FakePageWebView> webView;
        std::shared_ptr<FakeWebContentView> view;
        std::shared_ptr<WebContentViewController> controller;
    };

    // A page whose view has not loaded yet.
    Page makePage()
    {
        Page page{std::make_shared<FakePageWebView>(), std::make_shared<FakeWebContentView>(), nullptr};
        page.controller = std::make_shared<WebContentViewController>(page.webView, resources);
        page.controller->setView(page.view);
        page.controller->clock = clock;
        return page;
    }

    // A page that has loaded its view and appeared, its start page committed and finished.
    Page makeShownPage()
    {
        Page page = makePage();
        page.controller->loadViewIfNeeded();
        page.controller->viewWillAppear();
        page.webView->commit(startPageUrl);
        page.webView->finish();
        return page;
    }

    void setPreference(const std::string& key, bool value) { store.setBool(key, value); }

    ManualMainQueue mainQueue;
    RecordingConsole console;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    std::shared_ptr<RecordingAnalyticsClient> analytics = std::make_shared<RecordingAnalyticsClient>();
    FontSizeManager fontSize{settings, DeviceIdiom::phone};
    FontSizeManager::ScopedShared sharedFontSize{fontSize};
    std::shared_ptr<CountingFrameSource> camera = std::make_shared<CountingFrameSource>();
    CameraGestureRecognizer recognizer{CameraGestureRecognizer::Camera{camera, std::make_shared<NoFaceDetector>(), {}}};
    CameraGestureRecognizer::ScopedShared sharedRecognizer{recognizer};
    NavigationManager tabs;
    NavigationManager::ScopedShared sharedTabs{tabs};
    FakeWindow window;
    AppDelegate appDelegate{nullptr};
    std::shared_ptr<FakeResourceBundle> resources = std::make_shared<FakeResourceBundle>();
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(std::chrono::system_clock::time_point(std::chrono::seconds(978307200 + 1000)));
};

}  // namespace quorvilander::testing
