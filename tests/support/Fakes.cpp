#include "support/Fakes.h"

#include <algorithm>

namespace quorvilander::testing {

RecordingConsole::RecordingConsole() { setConsole(this); }
RecordingConsole::~RecordingConsole() { setConsole(nullptr); }

void RecordingConsole::printLine(std::string_view line)
{
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> RecordingConsole::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

void RecordingConsole::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

ManualMainQueue::ManualMainQueue() { setMainQueue(this); }
ManualMainQueue::~ManualMainQueue() { setMainQueue(nullptr); }

void ManualMainQueue::async(std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void ManualMainQueue::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    delayed_.push_back({now_ + delay, std::move(task)});
}

int ManualMainQueue::drain()
{
    int ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty())
                return ran;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        ++ran;
    }
}

void ManualMainQueue::advance(std::chrono::milliseconds by)
{
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        now_ += by;
        std::stable_sort(delayed_.begin(), delayed_.end(), [](auto& a, auto& b) { return a.due < b.due; });
        auto firstLater = std::find_if(delayed_.begin(), delayed_.end(), [&](auto& d) { return d.due > now_; });
        for (auto it = delayed_.begin(); it != firstLater; ++it)
            due.push_back(std::move(it->task));
        delayed_.erase(delayed_.begin(), firstLater);
    }
    for (auto& task : due)
        task();
    drain();
}

std::size_t ManualMainQueue::pendingDelayed() const
{
    std::lock_guard lock(mutex_);
    return delayed_.size();
}

void RecordingAnalyticsClient::configure()
{
    std::lock_guard lock(mutex_);
    ++configured_;
}

void RecordingAnalyticsClient::logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters)
{
    std::lock_guard lock(mutex_);
    events_.push_back({name, parameters});
}

void RecordingAnalyticsClient::setUserProperty(const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex_);
    properties_.emplace_back(name, value);
}

std::vector<RecordedEvent> RecordingAnalyticsClient::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> RecordingAnalyticsClient::eventNames() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& event : events_)
        names.push_back(event.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> RecordingAnalyticsClient::userProperties() const
{
    std::lock_guard lock(mutex_);
    return properties_;
}

int RecordingAnalyticsClient::configureCount() const
{
    std::lock_guard lock(mutex_);
    return configured_;
}

void RecordingAnalyticsClient::clear()
{
    std::lock_guard lock(mutex_);
    events_.clear();
    properties_.clear();
}

}  // namespace quorvilander::testing
