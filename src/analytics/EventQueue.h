#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "analytics/OtlpLogs.h"

struct sqlite3;

namespace quorvilander {

// The usage events waiting to be uploaded, kept on disk in an SQLite database (WAL) so that a
// crash or a kill loses at most the event being written. Bounded by a number of events and a
// number of bytes: a push that goes past either drops the oldest events first. A file that cannot
// be read is moved aside (kept, with ".damaged" added) and the queue starts empty. Safe from any
// thread; a queue that cannot be opened at all keeps nothing and says so once on the console.
class EventQueue {
public:
    struct Limits {
        std::size_t maximumEvents = 10'000;
        std::size_t maximumBytes = 5 * 1024 * 1024;
    };

    explicit EventQueue(std::filesystem::path file);
    EventQueue(std::filesystem::path file, Limits limits);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // $XDG_STATE_HOME/quorvilander/upload-queue.sqlite (~/.local/state/... when unset).
    static std::filesystem::path standardPath();

    // Adds the event at the end (its id is given by the queue); an event larger than the byte bound
    // on its own is not kept.
    void push(const QueuedEvent& event);
    // The oldest events, at most `count`, oldest first.
    std::vector<QueuedEvent> oldest(std::size_t count) const;
    // Removes these events (those already gone are skipped).
    void remove(const std::vector<std::int64_t>& ids);
    void clear();
    std::size_t count() const;
    // The sum of `encodedEventSize` over the queued events.
    std::size_t bytes() const;

    const std::filesystem::path& file() const { return file_; }

private:
    bool openLocked() const;
    void closeLocked() const;
    bool executeLocked(const char* sql) const;
    void trimLocked();

    const std::filesystem::path file_;
    const Limits limits_;
    mutable std::mutex mutex_;
    mutable sqlite3* db_ = nullptr;
    mutable bool failed_ = false;
};

}  // namespace quorvilander
