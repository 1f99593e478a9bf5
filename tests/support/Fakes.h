#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <functional>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "facetracking/CameraGestureRecognizerDelegate.h"
#include "platform/AnalyticsClient.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/FaceDetector.h"
#include "platform/FrameSource.h"
#include "platform/Haptics.h"
#include "platform/MainQueue.h"
#include "platform/OrientationSensor.h"
#include "platform/RemoteConfigClient.h"
#include "platform/WebView.h"

namespace quorvilander::testing {

// Collects console lines and installs itself as the process console while alive.
class RecordingConsole final : public Console {
public:
    RecordingConsole();
    ~RecordingConsole() override;
    void printLine(std::string_view line) override;
    std::vector<std::string> lines() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A main queue that runs nothing until the test drains it; installs itself while alive.
class ManualMainQueue final : public MainQueue {
public:
    ManualMainQueue();
    ~ManualMainQueue() override;
    void async(std::function<void()> task) override;
    void after(std::chrono::milliseconds delay, std::function<void()> task) override;
    // Runs queued tasks (and tasks they post) until none is left; returns how many ran.
    int drain();
    // Advances the fake time and runs the delayed tasks that became due, then drains.
    void advance(std::chrono::milliseconds by);
    std::size_t pendingDelayed() const;

private:
    struct Delayed {
        std::chrono::milliseconds due;
        std::function<void()> task;
    };
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    std::vector<Delayed> delayed_;
    std::chrono::milliseconds now_{0};
};

struct RecordedEvent {
    std::string name;
    std::optional<AnalyticsParameters> parameters;
    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

// An analytics client that records what reaches it.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    void configure() override;
    void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;
    void setUserProperty(const std::string& name, const std::string& value) override;

    std::vector<RecordedEvent> events() const;
    std::vector<std::string> eventNames() const;
    std::vector<std::pair<std::string, std::string>> userProperties() const;
    int configureCount() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;
    std::vector<std::pair<std::string, std::string>> properties_;
    int configured_ = 0;
};

// A clock that tells the time the test sets.
class FixedClock final : public Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point at = {}) : at_(at) {}
    std::chrono::system_clock::time_point now() const override { return at_; }
    void set(std::chrono::system_clock::time_point at) { at_ = at; }
    void advance(std::chrono::system_clock::duration by) { at_ += by; }

private:
    std::chrono::system_clock::time_point at_;
};

// A remote-configuration client whose fetch and activation answer at once, as the test set them.
// A fetch answers success without error unless told otherwise; an activation makes the fetched
// values the active ones.
class FakeRemoteConfigClient final : public RemoteConfigClient {
public:
    void configure() override;
    void fetch(std::chrono::seconds expiration, FetchCompletion completion) override;
    void activate(ActivateCompletion completion) override;
    RemoteConfigValue configValue(std::string_view key) const override;
    std::vector<std::string> keysWithPrefix(std::string_view prefix) const override;

    void answerFetches(RemoteConfigFetchStatus status, std::optional<RemoteConfigError> error = std::nullopt);
    void setFetchedValues(std::map<std::string, std::string> values);
    void failActivations(RemoteConfigError error);
    void setActiveValue(const std::string& key, std::string value);

    std::vector<std::chrono::seconds> fetchExpirations() const;
    int activateCount() const;
    int configureCount() const;

private:
    mutable std::mutex mutex_;
    RemoteConfigFetchStatus fetchStatus_ = RemoteConfigFetchStatus::success;
    std::optional<RemoteConfigError> fetchError_;
    std::optional<RemoteConfigError> activationError_;
    std::map<std::string, std::string> fetched_;
    std::map<std::string, std::string> active_;
    std::vector<std::chrono::seconds> expirations_;
    int activated_ = 0;
    int configured_ = 0;
};

// A web view that records the scripts it is asked to run. Scripts whose result is wanted are
// kept with their callbacks, for the test to answer.
class RecordingWebView final : public WebView {
public:
    void evaluateJavaScript(const std::string& script) override { scripts.push_back(script); }
    void evaluateJavaScriptWithResult(const std::string& script, ScriptResult result) override
    {
        questions.push_back({script, std::move(result)});
    }
    // Answers the oldest question not answered yet; false when there is none.
    bool answer(std::optional<std::string> value)
    {
        if (questions.empty())
            return false;
        auto question = std::move(questions.front());
        questions.erase(questions.begin());
        question.result(std::move(value));
        return true;
    }
    struct Question {
        std::string script;
        ScriptResult result;
    };
    std::vector<std::string> scripts;
    std::vector<Question> questions;
};

// Haptics that count the ticks.
class CountingHaptics final : public Haptics {
public:
    void selectionChanged() override { ++ticks; }
    int ticks = 0;
};

// A camera the test drives by hand: `deliver` plays the capture thread's part (on whatever thread
// calls it), `fail` reports the device lost.
class FakeFrameSource final : public FrameSource {
public:
    explicit FakeFrameSource(bool hasDevice = true, FrameLayout layout = FrameLayout::upright)
        : hasDevice_(hasDevice), layout_(layout) {}
    bool hasDevice() const override { return hasDevice_; }
    FrameLayout layout() const override { return layout_; }
    void start(FrameHandler onFrame, FailureHandler onFailure) override;
    void stop() override;

    // Hands a frame to the running capture; false when it is not running.
    bool deliver(const VideoFrame& frame = {});
    // Reports a failure of the running capture (the handler keeps it for `failLater`).
    void fail();
    // Reports the failure kept from an earlier start, as a slow device would.
    void failLater();
    bool isRunning() const;
    int startCount() const;
    int stopCount() const;

private:
    void report(FailureHandler FakeFrameSource::*failure);

    const bool hasDevice_;
    const FrameLayout layout_;
    mutable std::mutex mutex_;
    FrameHandler onFrame_;
    FailureHandler onFailure_;
    FailureHandler earlierFailure_;
    int starts_ = 0;
    int stops_ = 0;
};

// An orientation sensor the test turns by hand; it tells the orientation only while started.
class FakeOrientationSensor final : public OrientationSensor {
public:
    void start() override
    {
        ++starts;
        running = true;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    DeviceOrientation orientation() const override { return running ? held.load() : DeviceOrientation::unknown; }

    std::atomic<DeviceOrientation> held{DeviceOrientation::unknown};
    std::atomic<bool> running{false};
    int starts = 0;
    int stops = 0;
};

// A detector that answers with the faces the test sets, whatever the frame.
class FakeFaceDetector final : public FaceDetector {
public:
    std::vector<FaceRect> featuresInImage(const VideoFrame& frame, ImageOrientation orientation) override;
    void setFaces(std::vector<FaceRect> faces);
    std::vector<ImageOrientation> orientations() const;

private:
    mutable std::mutex mutex_;
    std::vector<FaceRect> faces_;
    std::vector<ImageOrientation> orientations_;
};

// Writes down the recognizer's calls as the command-line tool prints them ("gotValue 15").
class RecordingRecognizerDelegate final : public CameraGestureRecognizerDelegate {
public:
    void foundFace() override { calls.push_back("foundFace"); }
    void lostFace() override { calls.push_back("lostFace"); }
    void gotValue(int value) override { calls.push_back("gotValue " + std::to_string(value)); }
    void lostCamera() override { calls.push_back("lostCamera"); }
    std::vector<std::string> calls;
};

}  // namespace quorvilander::testing
