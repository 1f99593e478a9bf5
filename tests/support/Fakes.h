#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/AnalyticsClient.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Haptics.h"
#include "platform/MainQueue.h"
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

// A web view that records the scripts it is asked to run.
class RecordingWebView final : public WebView {
public:
    void evaluateJavaScript(const std::string& script) override { scripts.push_back(script); }
    std::vector<std::string> scripts;
};

// Haptics that count the ticks.
class CountingHaptics final : public Haptics {
public:
    void selectionChanged() override { ++ticks; }
    int ticks = 0;
};

}  // namespace quorvilander::testing
