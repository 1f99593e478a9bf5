/*
 * Provides test doubles for the console, main queue, analytics, remote configuration, camera and
 * face detector, each recording what reaches it or answering as the test set it. Every class
 * guards its state with its own mutex and its accessors return copies, so the test thread can read
 * while code under test calls in from other threads. Methods that invoke a caller's handler copy
 * what they need under the lock and call it after releasing it, so a handler may call back into
 * the same fake without deadlocking on the non-recursive mutex. RecordingConsole and
 * ManualMainQueue register themselves globally for their lifetime.
 */
#include "support/Fakes.h"

#include <algorithm>

#include "remote/RemoteConfigDocument.h"

namespace quorvilander::testing {

// The destructor sets the global console to nullptr unconditionally, even if another console was
// installed after this one.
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
    // Returns a copy, so the caller can go on reading it while other threads print more lines.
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
    // The due time counts from the queue's fake time, not the wall clock: after(100ms) at now_
    // 50ms is due at 150ms.
    delayed_.push_back({now_ + delay, std::move(task)});
}

int ManualMainQueue::drain()
{
    // Each task is moved out and popped under the lock, then run unlocked, so a task that calls
    // async adds to tasks_ and runs in this same drain. A task that keeps posting itself keeps
    // this loop going.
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
        // The sort is stable, so tasks with equal due times run in the order they were posted.
        std::stable_sort(delayed_.begin(), delayed_.end(), [](auto& a, auto& b) { return a.due < b.due; });
        // A task whose due time equals now_ counts as due. For example, with now_ 0, after(100ms)
        // and after(200ms), advance(100ms) runs only the first and pendingDelayed() then returns
        // 1.
        auto firstLater = std::find_if(delayed_.begin(), delayed_.end(), [&](auto& d) { return d.due > now_; });
        for (auto it = delayed_.begin(); it != firstLater; ++it)
            due.push_back(std::move(it->task));
        // Due tasks are collected and erased before any of them runs. A task that calls after,
        // even with zero delay, therefore waits for the next advance.
        delayed_.erase(delayed_.begin(), firstLater);
    }
    for (auto& task : due)
        task();
    // Runs the async tasks that the delayed ones posted, together with any that were already
    // queued.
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
    // Counts calls rather than setting a flag, so a test can tell one configure from several.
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

// The configure count is kept.
void RecordingAnalyticsClient::clear()
{
    std::lock_guard lock(mutex_);
    events_.clear();
    properties_.clear();
}

void FakeRemoteConfigClient::configure()
{
    std::lock_guard lock(mutex_);
    ++configured_;
}

void FakeRemoteConfigClient::fetch(std::chrono::seconds expiration, FetchCompletion completion)
{
    // Answers synchronously on the caller's thread before fetch returns, after recording the
    // requested expiration.
    RemoteConfigFetchStatus status;
    std::optional<RemoteConfigError> error;
    {
        std::lock_guard lock(mutex_);
        expirations_.push_back(expiration);
        status = fetchStatus_;
        error = fetchError_;
    }
    completion(status, error);
}

void FakeRemoteConfigClient::activate(ActivateCompletion completion)
{
    bool changed = false;
    std::optional<RemoteConfigError> error;
    {
        std::lock_guard lock(mutex_);
        ++activated_;
        error = activationError_;
        // When an activation error is set, active_ stays as it was and changed is false; the
        // activation is still counted.
        if (!error) {
            // Compares whole maps: activating the same fetched values twice reports true, then
            // false.
            changed = active_ != fetched_;
            active_ = fetched_;
        }
    }
    completion(changed, error);
}

RemoteConfigValue FakeRemoteConfigClient::configValue(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    auto found = active_.find(std::string(key));
    if (found == active_.end())
        return {};
    return {found->second, RemoteConfigSource::remote};
}

std::vector<std::string> FakeRemoteConfigClient::keysWithPrefix(std::string_view prefix) const
{
    std::lock_guard lock(mutex_);
    return remoteConfigKeysWithPrefix(active_, prefix);
}

void FakeRemoteConfigClient::answerFetches(RemoteConfigFetchStatus status, std::optional<RemoteConfigError> error)
{
    std::lock_guard lock(mutex_);
    fetchStatus_ = status;
    fetchError_ = std::move(error);
}

void FakeRemoteConfigClient::setFetchedValues(std::map<std::string, std::string> values)
{
    std::lock_guard lock(mutex_);
    fetched_ = std::move(values);
}

void FakeRemoteConfigClient::failActivations(RemoteConfigError error)
{
    std::lock_guard lock(mutex_);
    activationError_ = std::move(error);
}

void FakeRemoteConfigClient::setActiveValue(const std::string& key, std::string value)
{
    std::lock_guard lock(mutex_);
    // Writes active_ directly, with no fetch or activate; the next successful activate replaces
    // all of active_ with fetched_.
    active_[key] = std::move(value);
}

std::vector<std::chrono::seconds> FakeRemoteConfigClient::fetchExpirations() const
{
    std::lock_guard lock(mutex_);
    return expirations_;
}

int FakeRemoteConfigClient::activateCount() const
{
    std::lock_guard lock(mutex_);
    return activated_;
}

int FakeRemoteConfigClient::configureCount() const
{
    std::lock_guard lock(mutex_);
    return configured_;
}

void FakeFrameSource::start(FrameHandler onFrame, FailureHandler onFailure)
{
    std::lock_guard lock(mutex_);
    // A start while already running is ignored and not counted, and the first handlers stay in
    // place.
    if (onFrame_)
        return;
    ++starts_;
    onFrame_ = std::move(onFrame);
    onFailure_ = std::move(onFailure);
}

void FakeFrameSource::stop()
{
    std::lock_guard lock(mutex_);
    if (!onFrame_)
        return;
    ++stops_;
    onFrame_ = nullptr;
    // Keeps the stopped run's failure handler so failLater can still report it after the stop. A
    // later start followed by a stop replaces it.
    earlierFailure_ = std::move(onFailure_);
    onFailure_ = nullptr;
}

bool FakeFrameSource::deliver(const VideoFrame& frame)
{
    FrameHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = onFrame_;
    }
    // False before any start or after stop; the frame goes nowhere.
    if (!handler)
        return false;
    handler(frame);
    return true;
}

void FakeFrameSource::fail()
{
    // Leaves onFrame_ set, so the capture still counts as running after a failure. After stop,
    // onFailure_ is empty and nothing is called.
    report(&FakeFrameSource::onFailure_);
}

void FakeFrameSource::failLater()
{
    report(&FakeFrameSource::earlierFailure_);
}

void FakeFrameSource::report(FailureHandler FakeFrameSource::*failure)
{
    FailureHandler handler;
    {
        std::lock_guard lock(mutex_);
        // The member pointer chooses which of the two stored handlers to read, so fail and
        // failLater share the copy-then-call path.
        handler = this->*failure;
    }
    if (handler)
        handler();
}

bool FakeFrameSource::isRunning() const
{
    std::lock_guard lock(mutex_);
    return static_cast<bool>(onFrame_);
}

int FakeFrameSource::startCount() const
{
    std::lock_guard lock(mutex_);
    return starts_;
}

int FakeFrameSource::stopCount() const
{
    std::lock_guard lock(mutex_);
    return stops_;
}

std::vector<FaceRect> FakeFaceDetector::featuresInImage(const VideoFrame&, ImageOrientation orientation)
{
    std::lock_guard lock(mutex_);
    // Records the orientation of every call; the returned faces are the same whatever the frame.
    orientations_.push_back(orientation);
    return faces_;
}

void FakeFaceDetector::setFaces(std::vector<FaceRect> faces)
{
    std::lock_guard lock(mutex_);
    faces_ = std::move(faces);
}

std::vector<ImageOrientation> FakeFaceDetector::orientations() const
{
    std::lock_guard lock(mutex_);
    return orientations_;
}

}  // namespace quorvilander::testing
