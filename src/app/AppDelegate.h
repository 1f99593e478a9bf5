#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/StoreReview.h"

namespace quorvilander {

// Which interface orientations the app allows, as the platform's mask values.
enum class InterfaceOrientationMask : unsigned { portrait = 2, all = 30 };

// The application delegate, one per process: the launch sequence, the termination save and the
// orientation answer. Main thread only.
class AppDelegate {
public:
    static constexpr const char* launchCounterKey = "APP_OPENED_COUNT_2";

    explicit AppDelegate(std::shared_ptr<StoreReview> storeReview);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The process's delegate while one exists (the first one made), else nullptr. The browser
    // page sets `restrictRotation` through it.
    static AppDelegate* current();

    // The launch sequence, in two parts. Before the first screen: configure the analytics and
    // remote-configuration clients, and hold usage data back until the privacy words are seen
    // (first runs only). Always true.
    bool didFinishLaunching();
    // Once the first screen has been drawn, the rest, which nothing on it needs: count the launch,
    // publish the experiments, start the remote fetch, ask for a review when due. Only the first
    // call after a launch does anything.
    void didShowFirstScreen();
    // The termination save: the last page, then the text-size offset as a float.
    void willTerminate();

    // Portrait only while `restrictRotation` is true, else every orientation. Linux has no
    // per-app orientation lock; the answer is kept for hosts that have one.
    InterfaceOrientationMask supportedInterfaceOrientations() const;

    // True means portrait only. The browser page sets it false while it is on screen.
    bool restrictRotation = true;

private:
    void configureServiceClients();
    void holdUsageDataUntilPrivacyNoticeSeen();
    void countLaunch();
    void configureExperiments();
    void fetchRemoteSettings();
    void requestReviewIfDue();
    std::optional<std::int64_t> storedLaunchCount() const;

    std::shared_ptr<StoreReview> storeReview_;
    bool launchCompleted_ = false;
};

// Whether the launch with this count asks for a review: the 2nd, the 10th and every 100th.
bool isReviewDue(std::int64_t launchCount);

}  // namespace quorvilander
