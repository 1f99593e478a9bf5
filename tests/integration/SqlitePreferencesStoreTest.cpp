// What only the SQLite store does: persistence across runs, its layout for appended text, and
// its faults (a kill mid-write, a damaged or newer file, a failing write).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <limits>
#include <random>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "storage/SqlitePreferencesStore.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using ::testing::HasSubstr;
using Values = std::vector<std::pair<std::string, PreferenceValue>>;

// A plain connection to the store's file, for what the store itself does not show.
class RawDatabase {
public:
    // Opens a second connection to the store's file and turns an open failure into an exception
    // carrying SQLite's message.
    explicit RawDatabase(const std::filesystem::path& file)
    {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~RawDatabase() { sqlite3_close(db_); }
    void execute(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Returns the first column of the first row, or -1 when the query yields no row.
    std::int64_t number(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        std::int64_t result = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

std::string fileContents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::filesystem::path& path, const std::string& contents)
{
    // Truncates the file, so the result holds exactly the given bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

class SqliteStore : public ::testing::Test {
protected:
    // Every call builds a new store on the same file, which is how the tests close and reopen it.
    std::unique_ptr<SqlitePreferencesStore> open(SqlitePreferencesStore::Options options = {})
    {
        return std::make_unique<SqlitePreferencesStore>(file, options);
    }

    testing::RecordingConsole console;
    testing::TempDir dir;
    // The folder does not exist yet: the store makes it.
    std::filesystem::path file = dir.path() / "quorvilander" / "preferences.sqlite3";
};

TEST_F(SqliteStore, EveryTypeSurvivesACloseAndReopen)
{
    EXPECT_EQ(open()->takeOpeningProblem(), std::nullopt) << "a new file is no problem";
    // Listed in key order, the order in which storedValues() must return them for the equality to
    // hold; floats are expected back as doubles.
    const Values written{
        {"bool false", false},
        {"bool true", true},
        {"float", -3.5},
        {"float inexact", static_cast<double>(0.1f)},
        {"int largest", std::numeric_limits<std::int64_t>::max()},
        {"int smallest", std::numeric_limits<std::int64_t>::min()},
        {"text empty", std::string()},
        {"text large", std::string(1 << 20, 'x')},
        {"text with NUL and UTF-8", std::string("a\0b ü 😀", 11)},
    };
    {
        auto store = open();
        ASSERT_TRUE(store->isPersistent());
        store->setBool("bool false", false);
        store->setBool("bool true", true);
        store->setFloat("float", -3.5f);
        // 0.1f widens to a double exactly, so the stored double must be that widened value and not
        // 0.1.
        store->setFloat("float inexact", 0.1f);
        store->setInteger("int largest", std::numeric_limits<std::int64_t>::max());
        store->setInteger("int smallest", std::numeric_limits<std::int64_t>::min());
        store->setString("text empty", "");
        store->setString("text large", std::string(1 << 20, 'x'));
        // The explicit length of 11 keeps the embedded NUL: one byte each for a, NUL, b and the
        // two spaces, two bytes for ü and four for the emoji.
        store->setString("text with NUL and UTF-8", std::string("a\0b ü 😀", 11));
    }
    auto reopened = open();
    EXPECT_EQ(reopened->storedValues(), written);
    EXPECT_EQ(reopened->floatForKey("float inexact"), 0.1f);
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(SqliteStore, AppendedPiecesAreKeptApartFromTheBaseAndSurviveReopen)
{
    {
        auto store = open();
        // Sets a 5-byte base row; the append below adds a separate row.
        store->setString("history", "base|");
        store->appendString("history", "one|");
    }
    {
        auto store = open();
        store->appendString("history", "two|");
        EXPECT_EQ(store->stringForKey("history"), "base|one|two|");
    }
    {
        // The base row is never rewritten by an append: that is what keeps an append's cost flat.
        RawDatabase raw(file);
        // The base row still holds only "base|" (5 bytes), and each of the two appends sits in its
        // own row.
        EXPECT_EQ(raw.number("SELECT length(value) FROM preferences WHERE key = 'history'"), 5);
        EXPECT_EQ(raw.number("SELECT count(*) FROM appended_text WHERE key = 'history'"), 2);
    }
    {
        auto store = open();
        EXPECT_EQ(store->stringForKey("history"), "base|one|two|");
        // Setting the whole value replaces the base and drops the key's appended rows, as the next
        // check shows.
        store->setString("history", "restart|");
    }
    EXPECT_EQ(RawDatabase(file).number("SELECT count(*) FROM appended_text"), 0);
    EXPECT_EQ(open()->stringForKey("history"), "restart|");
}

// A child process writes a stream of values, round after round, and reports each finished round
// through a pipe; it is killed at a random moment. The file must open clean and hold, for every
// key, the value of the round that last reached it: all keys together form a prefix of the
// stream of writes, no finished round is lost, and the appended log is whole.
TEST_F(SqliteStore, AKillDuringAStreamOfWritesLeavesEveryValueOldOrNew)
{
    std::mt19937 random(std::random_device{}());
    // The 3000-byte padding makes each text write large, so a kill is more likely to land inside
    // one.
    const std::string padding(3000, 'p');
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        // Each attempt starts with no folder and no file.
        std::filesystem::remove_all(file.parent_path());
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            SqlitePreferencesStore store(file);
            for (std::int64_t round = 1;; ++round) {
                store.setInteger("round", round);
                store.setString("text", std::to_string(round) + padding);
                store.setFloat("float", static_cast<float>(round) + 0.5f);
                store.setBool("odd", round % 2 == 1);
                store.appendString("log", std::to_string(round) + ";");
                // A round is reported only after all five of its writes have returned.
                if (write(progress[1], &round, sizeof round) != sizeof round)
                    _exit(3);
            }
        }
        close(progress[1]);
        std::int64_t finished = 0;
        // Waits for the first finished round, so the file exists before the kill.
        ASSERT_EQ(read(progress[0], &finished, sizeof finished), static_cast<ssize_t>(sizeof finished));
        // Kills at a random point between 0 and 60 ms after that.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution(0, 60000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself";
        // Drains the rounds reported before the kill; read returns 0 once the pipe is empty,
        // because both write ends are closed.
        for (std::int64_t reported; read(progress[0], &reported, sizeof reported) == sizeof reported;)
            finished = reported;
        close(progress[0]);

        auto store = open();
        ASSERT_TRUE(store->isPersistent());
        // An empty console means the store opened the file without calling it damaged.
        EXPECT_TRUE(console.lines().empty()) << console.lines().front();
        const std::int64_t round = store->integerForKey("round");
        const std::string text = store->stringForKey("text").value_or("");
        // A text that does not end in the full padding was only partly written.
        ASSERT_TRUE(text.ends_with(padding)) << "a torn text";
        const std::int64_t textRound = std::stoll(text.substr(0, text.size() - padding.size()));
        // Round r was stored as r + 0.5, so removing the 0.5 gives r back.
        const auto floatRound = static_cast<std::int64_t>(store->floatForKey("float") - 0.5f);
        std::string log = store->stringForKey("log").value_or("");
        std::int64_t logRound = 0;
        std::string expectedLog;
        // Builds "1;2;…" until it is at least as long as the stored log. For example, a log of
        // "1;2;3;" gives "1;2;3;" and logRound 3.
        while (expectedLog.size() < log.size())
            expectedLog += std::to_string(++logRound) + ";";
        EXPECT_EQ(log, expectedLog) << "the log is not the rounds in order";
        EXPECT_GE(logRound, finished) << "a finished round was lost";
        // Written in this order, so each key is at most one round behind the one before it.
        EXPECT_TRUE(round >= textRound && textRound >= floatRound && floatRound >= logRound && logRound >= round - 1)
            << round << " " << textRound << " " << floatRound << " " << logRound;
        const bool odd = store->boolForKey("odd");
        // "odd" is written between the float and the log, so it must match the parity of one of
        // those two rounds.
        EXPECT_TRUE(odd == (floatRound % 2 == 1) || odd == (logRound % 2 == 1));
    }
}

// The name is printed for the test's name, and apply damages the file in place.
struct Damage {
    const char* name;
    // Turns the good file at the path into a damaged one.
    void (*apply)(const std::filesystem::path&);
    friend void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }
};

class DamagedFile : public SqliteStore, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsMovedAsideWithItsCompanionsAndTheStoreStartsOnDefaults)
{
    {
        auto store = open();
        store->setString("kept", "old value");
    }
    GetParam().apply(file);
    const std::string damagedBytes = fileContents(file);
    // A stale write-ahead log is placed beside the damaged file, so the test can check that it is
    // moved along with the file.
    const std::string staleWal = "left-over write-ahead log";
    writeFile(file.string() + "-wal", staleWal);

    auto store = open();
    ASSERT_EQ(console.lines().size(), 1u);
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        // The -shm index, which SQLite rebuilds, may or may not be there.
        if (entry.path().filename().string().starts_with("preferences.sqlite3.damaged-") &&
            !entry.path().string().ends_with("-shm"))
            aside.push_back(entry.path());
    // The main file sorts before its "-wal" companion, because its name is a prefix of the
    // companion's name.
    std::sort(aside.begin(), aside.end());
    ASSERT_EQ(aside.size(), 2u) << "the file and its -wal";
    EXPECT_EQ(aside[1], aside[0].string() + "-wal");
    EXPECT_EQ(fileContents(aside[0]), damagedBytes);
    EXPECT_EQ(fileContents(aside[1]), staleWal);
    const std::string line = console.lines().front();
    EXPECT_THAT(line, HasSubstr(file.string() + " is damaged"));
    EXPECT_THAT(line, HasSubstr("moved it to " + aside[0].string()));
    // The user is told once, with where the damaged file is kept.
    EXPECT_EQ(store->takeOpeningProblem(),
              (PreferencesProblem{PreferencesProblem::Kind::damaged, file.string(), aside[0].string(), true}));
    // A second take returns nothing, so the problem is reported only once.
    EXPECT_EQ(store->takeOpeningProblem(), std::nullopt);

    EXPECT_TRUE(store->isPersistent());
    EXPECT_TRUE(store->storedValues().empty());
    store->setString("new", "value");
    store.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->storedValues(), (Values{{"new", std::string("value")}}));
    EXPECT_EQ(reopened->takeOpeningProblem(), std::nullopt) << "the new file opens cleanly";
    // Neither the fresh file nor the reopening adds another console line.
    EXPECT_EQ(console.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    SqliteStore, DamagedFile,
    ::testing::Values(
        Damage{"NotADatabase", [](const std::filesystem::path& file) { writeFile(file, "these are not the bytes of a database\n"); }},
        Damage{"DamagedHeader",
               [](const std::filesystem::path& file) {
                   // Overwrites the start of the header's magic string, so the file is no longer
                   // recognised as a database.
                   std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << "SQLite format 0";
               }},
        Damage{"DamagedTablePage",
               [](const std::filesystem::path& file) {
                   // Page 2 is the first table's root: scribble over its header and cells.
                   std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
                   // With SQLite's default 4096-byte pages, this offset is the first byte of page
                   // 2.
                   out.seekp(4096);
                   out << std::string(200, '\xee');
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStore, AFileFromANewerVersionIsLeftAsItIs)
{
    {
        auto store = open();
        store->setBool("flag", true);
    }
    // Marks the file with a schema version above the one the store writes.
    RawDatabase(file).execute("PRAGMA user_version = 7");
    const std::string before = fileContents(file);

    auto store = open();
    // The store does not use the file: it reports not persistent and reads none of the stored
    // keys.
    EXPECT_FALSE(store->isPersistent());
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_THAT(console.lines().front(), HasSubstr("newer version"));
    EXPECT_EQ(store->takeOpeningProblem(),
              (PreferencesProblem{PreferencesProblem::Kind::newerVersion, file.string(), file.string(), false}));
    EXPECT_EQ(store->valueForKey("flag"), std::nullopt);
    // Writes still work, but they stay in memory only.
    store->setBool("flag", false);
    EXPECT_EQ(store->valueForKey("flag"), PreferenceValue(false));
    store.reset();
    // Closing the store leaves the newer file byte for byte as it was.
    EXPECT_EQ(fileContents(file), before);
}

// Tests run as root, where a read-only folder does not stop a write; a lock does. Another
// connection (as the command-line tool would) holds the write lock past the busy timeout.
TEST_F(SqliteStore, AWriteThatFailsKeepsTheValueInMemoryAndTheNextWriteOfTheKeyStoresItWhole)
{
    // A 50 ms busy timeout makes the writes fail quickly while the other connection holds the
    // lock.
    auto store = open({.busyTimeout = std::chrono::milliseconds(50)});
    store->setString("history", "base|");
    store->appendString("history", "one|");
    {
        RawDatabase other(file);
        // BEGIN IMMEDIATE takes the write lock at once, so every write from the store runs into
        // it.
        other.execute("BEGIN IMMEDIATE");
        store->appendString("history", "two|");
        store->setBool("flag", true);
        // Rolling back releases the lock, and the other connection closes at the end of the block.
        other.execute("ROLLBACK");
    }
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_THAT(console.lines()[0], HasSubstr("Could not save the preference history"));
    EXPECT_THAT(console.lines()[1], HasSubstr("Could not save the preference flag"));
    EXPECT_EQ(store->stringForKey("history"), "base|one|two|");
    EXPECT_TRUE(store->boolForKey("flag"));
    EXPECT_FALSE(store->isSaved("history"));

    // The disk lacks "two|": this append must not land after "one|" alone.
    store->appendString("history", "three|");
    // Once the lock is gone, the append stores the key's whole in-memory value, so the key counts
    // as saved again.
    EXPECT_TRUE(store->isSaved("history"));
    // flag is not written again, so its failed value never reaches the disk.
    EXPECT_FALSE(store->isSaved("flag"));
    auto reopened = open();
    EXPECT_EQ(reopened->stringForKey("history"), "base|one|two|three|");
    EXPECT_EQ(reopened->valueForKey("flag"), std::nullopt) << "a failed write costs that write";
    EXPECT_EQ(console.lines().size(), 2u);
}

TEST_F(SqliteStore, AFolderThatCannotBeMadeLeavesTheStoreInMemory)
{
    // A plain file at the path where a folder is needed, so making the folder fails.
    writeFile(dir.path() / "blocker", "a file where the folder should be");
    file = dir.path() / "blocker" / "quorvilander" / "preferences.sqlite3";

    auto store = open();
    EXPECT_FALSE(store->isPersistent());
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_THAT(console.lines().front(), HasSubstr("kept in memory only"));
    EXPECT_EQ(store->takeOpeningProblem(),
              (PreferencesProblem{PreferencesProblem::Kind::cannotOpen, file.string(), std::nullopt, false}));
    store->setFloat("offset", 1.5f);
    // Appends also work in memory, and nothing further is written to the console.
    store->appendString("history", "one|");
    EXPECT_EQ(store->floatForKey("offset"), 1.5f);
    EXPECT_EQ(store->stringForKey("history"), "one|");
    EXPECT_EQ(console.lines().size(), 1u);
}

}  // namespace
}  // namespace quorvilander
