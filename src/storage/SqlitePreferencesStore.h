#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "storage/InMemoryPreferencesStore.h"

namespace quorvilander {

// The persistent store: one SQLite database (WAL journal) behind the in-memory picture. Every
// stored value is loaded when the store opens and reads are answered from memory, except a text
// that has appended pieces (the history): it stays on disk, its appends go only there, and it is
// read from there, in pieces through `readTextPieces` or whole, on a connection of its own. Each write goes to the database in its own transaction before it enters the picture,
// so a process killed at any moment leaves every value either old or new.
//
// Appended text is kept as its own rows after the key's base text, so an append costs the same
// however long the text already is; a plain write replaces the base and drops those rows.
//
// Faults cost nothing but the disk: a file that is not a database or fails its check is moved
// aside (with its -wal and -shm) under a time-stamped name and the store starts on defaults; a
// file that cannot be opened leaves the store in memory for the run; a write that fails leaves the
// value in memory. Each case prints one console line.
class SqlitePreferencesStore final : public InMemoryPreferencesStore {
public:
    struct Options {
        // How long a write waits for another process (the command-line tool) holding the lock.
        std::chrono::milliseconds busyTimeout{2000};
    };

    explicit SqlitePreferencesStore(std::filesystem::path file);
    SqlitePreferencesStore(std::filesystem::path file, Options options);
    ~SqlitePreferencesStore() override;

    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // False when this run keeps its values in memory only (the file could not be opened, or it
    // was written by a newer version of the app and is left as it is).
    bool isPersistent() const { return database_ != nullptr; }
    // Whether the key's value in memory is also on disk: false when its last write failed or the
    // store is in memory only. For callers that must tell a lost write (the command-line tool).
    bool isSaved(std::string_view key) const;

    // The version of the database layout this code reads and writes (the file's user_version).
    static constexpr int schemaVersion = 1;

    std::optional<PreferencesProblem> takeOpeningProblem() override;

    bool boolForKey(std::string_view key) const override;
    std::optional<std::string> stringForKey(std::string_view key) const override;
    float floatForKey(std::string_view key) const override;
    std::int64_t integerForKey(std::string_view key) const override;
    std::optional<PreferenceValue> valueForKey(std::string_view key) const override;
    void setBool(std::string_view key, bool value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setFloat(std::string_view key, float value) override;
    void setString(std::string_view key, std::string_view value) override;
    void appendString(std::string_view key, std::string_view suffix) override;
    void readTextPieces(std::string_view key, PieceOrder order,
                        const std::function<bool(const TextPiece&)>& sink) const override;
    std::optional<std::string> textPiece(std::string_view key, std::int64_t id) const override;
    std::vector<std::pair<std::string, PreferenceValue>> storedValues() const override;

protected:
    void persist(const std::string& key, const PreferenceValue& value) override;
    void persistAppend(const std::string& key, std::string_view suffix) override;

private:
    class Database;
    class TextReader;

    bool isOnDisk(std::string_view key) const;
    void keepInMemory(std::string_view key);
    // False when the key holds no text on disk.
    bool readFromDisk(std::string_view key, PieceOrder order, const std::function<bool(const TextPiece&)>& sink) const;
    std::optional<PreferenceValue> valueOnDisk(std::string_view key) const;

    void open(Options options);
    void reportFailedWrite(const std::string& key, const std::string& reason);

    std::filesystem::path file_;
    std::unique_ptr<Database> database_;
    std::chrono::milliseconds busyTimeout_{2000};
    // Texts kept on disk rather than in memory (see above).
    mutable std::mutex onDiskMutex_;
    std::set<std::string, std::less<>> onDisk_;
    mutable std::mutex readerMutex_;
    mutable std::unique_ptr<TextReader> reader_;
    std::mutex problemMutex_;
    std::optional<PreferencesProblem> openingProblem_;
    // Keys whose last write did not reach the disk; their next write stores the whole value, so
    // the disk never pairs an old base with newer appended pieces. Changed only by writers, in the
    // write order; the mutex is for `isSaved`.
    mutable std::mutex unsavedMutex_;
    std::set<std::string, std::less<>> unsaved_;
};

// $XDG_CONFIG_HOME/quorvilander/preferences.sqlite3 (~/.config/... when unset).
std::filesystem::path standardPreferencesPath();

}  // namespace quorvilander
