/*
 * Implements test fakes that record what a screen does as lines of text in a shared StepJournal,
 * whose lock lets fakes on different threads append in a single order. The preferences store logs
 * each write and remembers which thread made it, so a test can check where a write happened. The
 * camera fake holds each access request until the test answers them all at once from a separate
 * thread.
 */
#include "support/ScreenFakes.h"

#include <algorithm>

namespace quorvilander::testing {

void StepJournal::add(std::string step)
{
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
}

std::vector<std::string> StepJournal::steps() const
{
    std::lock_guard lock(mutex_);
    return steps_;
}

void StepJournal::clear()
{
    std::lock_guard lock(mutex_);
    steps_.clear();
}

namespace {
std::string describe(const PreferenceValue& value)
{
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? "true" : "false";
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return std::to_string(*integer);
    if (const double* number = std::get_if<double>(&value))
        return std::to_string(*number);
    return "\"" + std::get<std::string>(value) + "\"";
}
}  // namespace

void JournalingPreferencesStore::persist(const std::string& key, const PreferenceValue& value)
{
    // The journal entry is added before this store's own lock is taken, so the two mutexes are
    // never held together here.
    journal_.add("set " + key + "=" + describe(value));
    std::lock_guard lock(mutex_);
    writers_.emplace_back(key, std::this_thread::get_id());
}

void JournalingPreferencesStore::persistAppend(const std::string& key, std::string_view)
{
    journal_.add("append " + key);
    std::lock_guard lock(mutex_);
    writers_.emplace_back(key, std::this_thread::get_id());
}

std::thread::id JournalingPreferencesStore::writerOf(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    // Searches from the newest entry, so a key written several times reports its latest writer.
    auto found = std::find_if(writers_.rbegin(), writers_.rend(), [&](const auto& writer) { return writer.first == key; });
    return found == writers_.rend() ? std::thread::id() : found->second;
}

void JournalingAnalyticsClient::discardUnsent()
{
    journal_.add("analytics discard unsent");
}

void JournalingAnalyticsClient::logEvent(const std::string& name, const std::optional<AnalyticsParameters>&)
{
    journal_.add("event " + name);
}

void FakeCameraAccess::requestAccess(std::function<void(bool granted)> completion)
{
    journal_.add("camera request");
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(completion));
}

void FakeCameraAccess::answerOnAnotherThread(bool granted)
{
    // The list is swapped out under the lock and run outside it, so a completion that requests
    // access again adds to a fresh list and the lock is not held while callbacks run.
    std::vector<std::function<void(bool)>> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(pending_);
    }
    // The thread captures pending and granted by reference; the join keeps both alive for it, and
    // the call returns only after every completion has run.
    std::thread answering([&] {
        for (auto& completion : pending)
            completion(granted);
    });
    answering.join();
}

std::size_t FakeCameraAccess::pendingRequests() const
{
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace quorvilander::testing
