/*
 * Keeps queued events in one SQLite table whose rows hold an id, the time, the name, the
 * attributes as JSON text and the encoded size measured at push. The connection opens lazily on
 * first use; every public method takes the mutex before calling the *Locked helpers, which assume
 * it is held. A push inserts and trims inside one transaction, so both bounds hold at each commit,
 * and trimming deletes by ascending id, so the oldest go first. Opening is tried twice: a file
 * SQLite reports as not a database or corrupt is renamed aside with its journal files removed, and
 * any further failure marks the queue failed for the life of the object.
 */
#include "analytics/EventQueue.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/UserDirectories.h"

namespace quorvilander {
namespace {

// One statement, finalized when it goes out of scope.
class Statement {
public:
    // A failed prepare leaves statement_ null; callers test it through operator bool, and
    // finalizing null does nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Strings and integers keep their JSON types, so attributesFrom can tell them apart again; invalid
// UTF-8 is replaced instead of throwing.
std::string attributesText(const AnalyticsParameters& attributes)
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : attributes)
        std::visit([&, &key = key](const auto& v) { object[key] = v; }, value);
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Attributes written by `attributesText`; anything else in the column reads as none.
AnalyticsParameters attributesFrom(const char* text)
{
    AnalyticsParameters attributes;
    // Parsed without exceptions: a null column or bad text yields a discarded value, not an
    // object, so no attributes.
    const auto json = nlohmann::json::parse(text ? text : "", nullptr, false);
    if (!json.is_object())
        return attributes;
    for (const auto& [key, value] : json.items()) {
        if (value.is_string())
            attributes.emplace(key, value.get<std::string>());
        else if (value.is_number_integer())
            attributes.emplace(key, value.get<std::int64_t>());
    }
    return attributes;
}

// Reads the first column of the first row; a failed prepare or an empty result gives 0.
std::size_t columnSize(sqlite3* db, const char* sql)
{
    Statement statement(db, sql);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return 0;
    return static_cast<std::size_t>(sqlite3_column_int64(statement.get(), 0));
}

}  // namespace

EventQueue::EventQueue(std::filesystem::path file)
    : EventQueue(std::move(file), Limits{})
{
}

EventQueue::EventQueue(std::filesystem::path file, Limits limits)
    : file_(std::move(file))
    , limits_(limits)
{
}

EventQueue::~EventQueue()
{
    closeLocked();
}

std::filesystem::path EventQueue::standardPath()
{
    return userStateDirectory() / "quorvilander" / "upload-queue.sqlite";
}

void EventQueue::closeLocked() const
{
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool EventQueue::executeLocked(const char* sql) const
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool EventQueue::openLocked() const
{
    // A failed queue never tries again, so later calls return at once and the console message
    // appears only once.
    if (db_)
        return true;
    if (failed_)
        return false;
    std::error_code error;
    // The error is ignored; a missing folder makes the open below fail instead.
    std::filesystem::create_directories(file_.parent_path(), error);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // NOMUTEX is enough because the connection is only used under mutex_.
        if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            == SQLITE_OK) {
            // Waits up to 2 s on a lock held by another connection to the same file before a
            // statement fails as busy.
            sqlite3_busy_timeout(db_, 2000);
            // WAL with NORMAL synchronisation: a crash keeps every committed event, a power cut
            // may lose the last ones but never damages the file.
            if (executeLocked("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                              "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                              " time_unix_nano INTEGER NOT NULL, name TEXT NOT NULL, attributes TEXT NOT NULL,"
                              " size INTEGER NOT NULL);"))
                return true;
        }
        // Only a file SQLite reports as not a database or corrupt is moved aside; other failures,
        // such as permissions, leave the file untouched.
        const bool damaged = db_ && (sqlite3_errcode(db_) == SQLITE_NOTADB || sqlite3_errcode(db_) == SQLITE_CORRUPT);
        closeLocked();
        // The first damaged attempt renames the file and tries again; a second failure of any kind
        // gives up.
        if (!damaged || attempt > 0)
            break;
        auto aside = file_;
        aside += ".damaged";
        std::filesystem::rename(file_, aside, error);
        // Removing the old WAL and shared-memory files lets the fresh database start without the
        // old journal.
        std::filesystem::remove(std::filesystem::path(file_.string() + "-wal"), error);
        std::filesystem::remove(std::filesystem::path(file_.string() + "-shm"), error);
        consolePrint("The usage upload queue " + file_.string() + " could not be read; it was moved to "
                     + aside.string() + " and a new one was started");
    }
    failed_ = true;
    consolePrint("Could not open the usage upload queue " + file_.string() + "; usage events are not uploaded");
    return false;
}

void EventQueue::push(const QueuedEvent& event)
{
    // Measured before taking the lock; an event over the byte bound alone would be trimmed
    // straight away, so it is never stored.
    const std::size_t size = encodedEventSize(event);
    if (size > limits_.maximumBytes)
        return;
    std::lock_guard lock(mutex_);
    if (!openLocked())
        return;
    // IMMEDIATE takes the write lock at once, so the insert and the trim commit together.
    executeLocked("BEGIN IMMEDIATE");
    Statement insert(db_, "INSERT INTO events (time_unix_nano, name, attributes, size) VALUES (?, ?, ?, ?)");
    if (insert) {
        const std::string attributes = attributesText(event.attributes);
        sqlite3_bind_int64(insert.get(), 1, event.timeUnixNano);
        sqlite3_bind_text(insert.get(), 2, event.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 3, attributes.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.get(), 4, static_cast<sqlite3_int64>(size));
        sqlite3_step(insert.get());
    }
    // Trimmed after the insert, so the new event counts against the bounds.
    trimLocked();
    executeLocked("COMMIT");
}

void EventQueue::trimLocked()
{
    // With maximumEvents 10,000 and 10,003 rows, the 3 lowest ids are deleted.
    const std::size_t count = columnSize(db_, "SELECT COUNT(*) FROM events");
    if (count > limits_.maximumEvents) {
        Statement drop(db_, "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)");
        sqlite3_bind_int64(drop.get(), 1, static_cast<sqlite3_int64>(count - limits_.maximumEvents));
        sqlite3_step(drop.get());
    }
    // Sums the sizes stored with each row, not the file size.
    std::size_t bytes = columnSize(db_, "SELECT COALESCE(SUM(size), 0) FROM events");
    if (bytes <= limits_.maximumBytes)
        return;
    // The oldest events whose sizes add up to the excess: walk them oldest first.
    Statement oldest(db_, "SELECT id, size FROM events ORDER BY id");
    std::int64_t lastDropped = 0;
    // With a bound of 100 and sizes 40, 30 and 50 (120 in all), the first row brings the sum to 80
    // and the walk stops there.
    while (bytes > limits_.maximumBytes && sqlite3_step(oldest.get()) == SQLITE_ROW) {
        lastDropped = sqlite3_column_int64(oldest.get(), 0);
        bytes -= static_cast<std::size_t>(sqlite3_column_int64(oldest.get(), 1));
    }
    // Deletes every id up to the last one walked; if none was walked, lastDropped stays 0 and
    // AUTOINCREMENT ids start at 1, so nothing goes.
    Statement drop(db_, "DELETE FROM events WHERE id <= ?");
    sqlite3_bind_int64(drop.get(), 1, lastDropped);
    sqlite3_step(drop.get());
}

std::vector<QueuedEvent> EventQueue::oldest(std::size_t count) const
{
    std::vector<QueuedEvent> events;
    std::lock_guard lock(mutex_);
    if (!openLocked())
        return events;
    // Ascending id is insertion order, since AUTOINCREMENT never reuses an id.
    Statement select(db_, "SELECT id, time_unix_nano, name, attributes FROM events ORDER BY id LIMIT ?");
    if (!select)
        return events;
    sqlite3_bind_int64(select.get(), 1, static_cast<sqlite3_int64>(count));
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        QueuedEvent event;
        event.id = sqlite3_column_int64(select.get(), 0);
        event.timeUnixNano = sqlite3_column_int64(select.get(), 1);
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 2));
        event.name = name ? name : "";
        event.attributes = attributesFrom(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 3)));
        events.push_back(std::move(event));
    }
    return events;
}

void EventQueue::remove(const std::vector<std::int64_t>& ids)
{
    std::lock_guard lock(mutex_);
    // An empty list returns before the database is opened.
    if (ids.empty() || !openLocked())
        return;
    executeLocked("BEGIN IMMEDIATE");
    // One statement, reset after each id; an id no longer in the table deletes nothing.
    Statement drop(db_, "DELETE FROM events WHERE id = ?");
    for (std::int64_t id : ids) {
        sqlite3_bind_int64(drop.get(), 1, id);
        sqlite3_step(drop.get());
        sqlite3_reset(drop.get());
    }
    executeLocked("COMMIT");
}

void EventQueue::clear()
{
    std::lock_guard lock(mutex_);
    if (openLocked())
        executeLocked("DELETE FROM events");
}

std::size_t EventQueue::count() const
{
    std::lock_guard lock(mutex_);
    if (!openLocked())
        return 0;
    return columnSize(db_, "SELECT COUNT(*) FROM events");
}

std::size_t EventQueue::bytes() const
{
    std::lock_guard lock(mutex_);
    if (!openLocked())
        return 0;
    return columnSize(db_, "SELECT COALESCE(SUM(size), 0) FROM events");
}

}  // namespace quorvilander
