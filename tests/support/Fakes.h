#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/AnalyticsClient.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/MainQueue.h"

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

}  // namespace quorvilander::testing
