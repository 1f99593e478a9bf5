#include "storage/SqlitePreferencesStore.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/Console.h"
#include "platform/UserDirectories.h"
#include "storage/PreferenceValue.h"

namespace quorvilander {
namespace {

constexpr const char* createSchema =
    "CREATE TABLE IF NOT EXISTS preferences ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type TEXT NOT NULL CHECK (type IN ('bool', 'int', 'float', 'string')),"
    "  value);"
    // Pieces appended to a key's text, in the order of `id`. The value of such a key is its base
    // text in `preferences` followed by its pieces.
    "CREATE TABLE IF NOT EXISTS appended_text ("
    "  id INTEGER PRIMARY KEY,"
    "  key TEXT NOT NULL,"
    "  piece TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS appended_text_by_key ON appended_text (key, id);"
    "PRAGMA user_version = 1;";
static_assert(SqlitePreferencesStore::schemaVersion == 1, "createSchema sets the user_version");

// An SQLite failure, with the result code that tells damage from other trouble.
struct SqliteError : std::runtime_error {
    SqliteError(int code, const std::string& message)
        : std::runtime_error(message)
        , code(code)
    {
    }
    // The file is not a database, or its contents are inconsistent.
    bool isDamage() const { return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT; }
    int code;
};

// Raised when the file's layout is newer than this code knows.
struct NewerSchema {
    int version;
};

// One prepared statement, reset after every use so that it holds no lock and no bound text.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : db_(db)
    {
        int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
        if (rc != SQLITE_OK)
            throw SqliteError(rc, sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Texts are bound without a copy: they must outlive the statement's run.
    Statement& bind(int index, std::string_view text)
    {
        check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
        return *this;
    }
    Statement& bind(int index, std::int64_t number)
    {
        check(sqlite3_bind_int64(statement_, index, number));
        return *this;
    }
    Statement& bind(int index, double number)
    {
        check(sqlite3_bind_double(statement_, index, number));
        return *this;
    }

    // Runs a statement that returns no rows.
    void run()
    {
        int rc = sqlite3_step(statement_);
        finish();
        if (rc != SQLITE_DONE)
            throw SqliteError(rc, sqlite3_errmsg(db_));
    }

    // Calls `row` for each row.
    template <typename Row>
    void forEachRow(Row row)
    {
        forEachRowWhile([&](sqlite3_stmt* statement) {
            row(statement);
            return true;
        });
    }

    // Calls `row` for each row until it returns false; the rows after that are not read.
    template <typename Row>
    void forEachRowWhile(Row row)
    {
        int rc;
        try {
            while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
                if (!row(statement_)) {
                    rc = SQLITE_DONE;
                    break;
                }
            }
        } catch (...) {
            finish();
            throw;
        }
        finish();
        if (rc != SQLITE_DONE)
            throw SqliteError(rc, sqlite3_errmsg(db_));
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK) {
            finish();
            throw SqliteError(rc, sqlite3_errmsg(db_));
        }
    }
    void finish()
    {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// The column's text, valid until the statement moves on.
std::string_view columnView(sqlite3_stmt* statement, int column)
{
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string_view();
}

std::string columnText(sqlite3_stmt* statement, int column) { return std::string(columnView(statement, column)); }

// The value of a `preferences` row, or nothing when its type and contents do not fit together.
std::optional<PreferenceValue> rowValue(sqlite3_stmt* statement)
{
    const std::string type = columnText(statement, 1);
    const int storage = sqlite3_column_type(statement, 2);
    if (type == "bool" && storage == SQLITE_INTEGER)
        return PreferenceValue(sqlite3_column_int64(statement, 2) != 0);
    if (type == "int" && storage == SQLITE_INTEGER)
        return PreferenceValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, 2)));
    if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER))
        return PreferenceValue(sqlite3_column_double(statement, 2));
    if (type == "string" && storage == SQLITE_TEXT)
        return PreferenceValue(columnText(statement, 2));
    return std::nullopt;
}

std::string timeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Renames the database and its -wal and -shm files to a free time-stamped name beside them and
// returns the new name of the database.
std::filesystem::path moveAside(const std::filesystem::path& file)
{
    const std::string stem = file.string() + ".damaged-" + timeStamp();
    std::filesystem::path target = stem;
    for (int attempt = 2; std::filesystem::exists(target); ++attempt)
        target = stem + "-" + std::to_string(attempt);
    std::filesystem::rename(file, target);
    for (const char* companion : {"-wal", "-shm"}) {
        std::filesystem::path from = file.string() + companion;
        std::error_code ignored;
        if (std::filesystem::exists(from, ignored))
            std::filesystem::rename(from, target.string() + companion, ignored);
    }
    return target;
}

}  // namespace

// The open connection and its statements. Used only under the store's write order.
class SqlitePreferencesStore::Database {
public:
    using Values = std::map<std::string, PreferenceValue, std::less<>>;

    // Opens (creating when absent) and checks the file, and reads every stored value into
    // `values`. Throws SqliteError or NewerSchema.
    Database(const std::filesystem::path& file, std::chrono::milliseconds busyTimeout, Values& values,
             std::set<std::string, std::less<>>& onDisk)
    {
        int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            SqliteError error(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close_v2(db_);
            throw error;
        }
        try {
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));
            checkIntegrity();
            // A newer layout is recognised before anything (the journal mode included) changes.
            int version = userVersion();
            if (version > schemaVersion)
                throw NewerSchema{version};
            // WAL with NORMAL sync: a commit survives the process being killed at any moment (it
            // is in the WAL before the call returns); only a power cut may lose the latest ones.
            execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
            if (version < schemaVersion)
                execute((std::string("BEGIN IMMEDIATE;") + createSchema + "COMMIT;").c_str());
            prepareStatements();
            load(values, onDisk);
        } catch (...) {
            // Closing would otherwise checkpoint the WAL into the file and delete it: a file that
            // is refused (damaged, or newer) is kept exactly as it is, WAL included.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            close();
            throw;
        }
    }

    ~Database() { close(); }

    // Replaces the key's value (and drops its appended pieces) in one transaction.
    void write(const std::string& key, const PreferenceValue& value)
    {
        transaction([&] {
            write_->bind(1, key).bind(2, std::string_view(preferenceTypeName(value)));
            std::visit([&](const auto& v) { bindValue(*write_, 3, v); }, value);
            write_->run();
            dropPieces_->bind(1, key).run();
        });
    }

    // The file's name as SQLite opened it, for a second connection.
    const char* fileName() const { return sqlite3_db_filename(db_, "main"); }

    // Adds a piece after the key's text; a single statement, atomic on its own.
    void append(const std::string& key, std::string_view suffix) { appendPiece_->bind(1, key).bind(2, suffix).run(); }

private:
    static void bindValue(Statement& statement, int index, bool value) { statement.bind(index, std::int64_t{value ? 1 : 0}); }
    static void bindValue(Statement& statement, int index, std::int64_t value) { statement.bind(index, value); }
    static void bindValue(Statement& statement, int index, double value) { statement.bind(index, value); }
    static void bindValue(Statement& statement, int index, const std::string& value) { statement.bind(index, std::string_view(value)); }

    template <typename Body>
    void transaction(Body body)
    {
        begin_->run();
        try {
            body();
            commit_->run();
        } catch (...) {
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void execute(const char* sql)
    {
        char* message = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            SqliteError error(rc, message ? message : sqlite3_errstr(rc));
            sqlite3_free(message);
            throw error;
        }
    }

    void checkIntegrity()
    {
        // The preferences table only: the appended pieces (the history) can be hundreds of
        // megabytes, and checking them all would make every start as slow as reading them. Damage
        // there is met when the text is read, costs that read, and is said on the console.
        bool hasPreferences = false;
        Statement tables(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'preferences'");
        tables.forEachRow([&](sqlite3_stmt* row) { hasPreferences = sqlite3_column_int(row, 0) > 0; });
        Statement check(db_, hasPreferences ? "PRAGMA quick_check(preferences)" : "PRAGMA quick_check");
        std::string verdict;
        check.forEachRow([&](sqlite3_stmt* row) {
            if (verdict.empty())
                verdict = columnText(row, 0);
        });
        if (verdict != "ok")
            throw SqliteError(SQLITE_CORRUPT, "integrity check failed: " + verdict);
    }

    int userVersion()
    {
        Statement query(db_, "PRAGMA user_version");
        int version = 0;
        query.forEachRow([&](sqlite3_stmt* row) { version = sqlite3_column_int(row, 0); });
        return version;
    }

    void prepareStatements()
    {
        begin_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
        commit_ = std::make_unique<Statement>(db_, "COMMIT");
        write_ = std::make_unique<Statement>(db_,
            "INSERT INTO preferences (key, type, value) VALUES (?1, ?2, ?3) "
            "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
        dropPieces_ = std::make_unique<Statement>(db_, "DELETE FROM appended_text WHERE key = ?1");
        appendPiece_ = std::make_unique<Statement>(db_, "INSERT INTO appended_text (key, piece) VALUES (?1, ?2)");
    }

    // Each row is read on its own: one that does not fit its type is skipped with a console
    // line, and the others load. A text with appended pieces (the history) stays on disk: its key
    // goes to `onDisk` and its value is read when asked for, so that opening costs the same however
    // long that text has grown. Pieces whose key holds no base text are left out.
    void load(Values& values, std::set<std::string, std::less<>>& onDisk)
    {
        Statement allValues(db_, "SELECT key, type, value FROM preferences");
        allValues.forEachRow([&](sqlite3_stmt* row) {
            std::string key = columnText(row, 0);
            if (auto value = rowValue(row))
                values.insert_or_assign(std::move(key), std::move(*value));
            else
                consolePrint("Skipped the stored preference " + key + ": its value does not fit its type");
        });
        // The distinct keys, one index lookup each rather than a walk over every piece.
        Statement keysWithPieces(db_,
            "WITH RECURSIVE keys(key) AS (SELECT MIN(key) FROM appended_text UNION ALL "
            "SELECT (SELECT MIN(key) FROM appended_text WHERE key > keys.key) FROM keys WHERE keys.key IS NOT NULL) "
            "SELECT key FROM keys WHERE key IS NOT NULL");
        keysWithPieces.forEachRow([&](sqlite3_stmt* row) {
            const std::string_view key = columnView(row, 0);
            auto found = values.find(key);
            if (found == values.end() || !std::holds_alternative<std::string>(found->second))
                return;
            values.erase(found);
            onDisk.emplace(key);
        });
    }

    void close()
    {
        begin_.reset();
        commit_.reset();
        write_.reset();
        dropPieces_.reset();
        appendPiece_.reset();
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> begin_, commit_, write_, dropPieces_, appendPiece_;
};

// A read-only connection of its own for the texts kept on disk: in WAL mode it reads a consistent
// snapshot while the writing connection goes on, so a long read never holds up a write. Used under
// the store's reader lock.
class SqlitePreferencesStore::TextReader {
public:
    TextReader(const char* file, std::chrono::milliseconds busyTimeout)
    {
        int rc = sqlite3_open_v2(file, &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            SqliteError error(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close_v2(db_);
            throw error;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));
        begin_ = std::make_unique<Statement>(db_, "BEGIN");
        commit_ = std::make_unique<Statement>(db_, "COMMIT");
        base_ = std::make_unique<Statement>(db_, "SELECT value FROM preferences WHERE key = ?1 AND type = 'string'");
        oldestFirst_ = std::make_unique<Statement>(db_, "SELECT id, piece FROM appended_text WHERE key = ?1 ORDER BY id");
        newestFirst_ = std::make_unique<Statement>(db_, "SELECT id, piece FROM appended_text WHERE key = ?1 ORDER BY id DESC");
        piece_ = std::make_unique<Statement>(db_, "SELECT piece FROM appended_text WHERE key = ?1 AND id = ?2");
    }
    ~TextReader()
    {
        begin_.reset();
        commit_.reset();
        base_.reset();
        oldestFirst_.reset();
        newestFirst_.reset();
        piece_.reset();
        sqlite3_close_v2(db_);
    }

    // The base text (piece 0) and the appended pieces, in one snapshot. False when the key holds
    // no base text on disk (it was replaced by a value of another type meanwhile).
    bool read(const std::string& key, PieceOrder order, const std::function<bool(const TextPiece&)>& sink)
    {
        begin_->run();
        try {
            std::optional<std::string> base;
            base_->bind(1, key).forEachRow([&](sqlite3_stmt* row) { base = columnText(row, 0); });
            if (!base) {
                commit_->run();
                return false;
            }
            bool going = true;
            if (order == PieceOrder::oldestFirst)
                going = sink(TextPiece{0, *base});
            Statement& pieces = order == PieceOrder::oldestFirst ? *oldestFirst_ : *newestFirst_;
            pieces.bind(1, key).forEachRowWhile([&](sqlite3_stmt* row) {
                going = sink(TextPiece{sqlite3_column_int64(row, 0), columnView(row, 1)});
                return going;
            });
            if (going && order == PieceOrder::newestFirst)
                sink(TextPiece{0, *base});
            commit_->run();
        } catch (...) {
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return true;
    }

    std::optional<std::string> piece(const std::string& key, std::int64_t id)
    {
        std::optional<std::string> text;
        if (id == 0)
            base_->bind(1, key).forEachRow([&](sqlite3_stmt* row) { text = columnText(row, 0); });
        else
            piece_->bind(1, key).bind(2, id).forEachRow([&](sqlite3_stmt* row) { text = columnText(row, 0); });
        return text;
    }

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> begin_, commit_, base_, oldestFirst_, newestFirst_, piece_;
};

SqlitePreferencesStore::SqlitePreferencesStore(std::filesystem::path file)
    : SqlitePreferencesStore(std::move(file), Options{})
{
}

SqlitePreferencesStore::SqlitePreferencesStore(std::filesystem::path file, Options options)
    : file_(std::move(file))
{
    open(options);
}

SqlitePreferencesStore::~SqlitePreferencesStore() = default;

void SqlitePreferencesStore::open(Options options)
{
    const std::string where = file_.string();
    std::error_code folderError;
    if (file_.has_parent_path())
        std::filesystem::create_directories(file_.parent_path(), folderError);
    if (folderError) {
        consolePrint("Preferences are kept in memory only in this run: cannot create the folder of " + where + ": " +
                     folderError.message());
        openingProblem_ = PreferencesProblem{PreferencesProblem::Kind::cannotOpen, where, std::nullopt, false};
        return;
    }

    Database::Values values;
    try {
        try {
            database_ = std::make_unique<Database>(file_, options.busyTimeout, values, onDisk_);
        } catch (const SqliteError& error) {
            if (!error.isDamage())
                throw;
            // The damaged file is kept for whoever wants to look at it; this run starts afresh.
            values.clear();
            onDisk_.clear();
            std::filesystem::path aside;
            try {
                aside = moveAside(file_);
            } catch (const std::filesystem::filesystem_error& moveError) {
                consolePrint("Preferences file " + where + " is damaged (" + error.what() +
                             ") and could not be moved aside (" + moveError.code().message() +
                             "); preferences are kept in memory only in this run");
                openingProblem_ = PreferencesProblem{PreferencesProblem::Kind::damaged, where, where, false};
                return;
            }
            try {
                database_ = std::make_unique<Database>(file_, options.busyTimeout, values, onDisk_);
            } catch (const SqliteError& reopenError) {
                consolePrint("Preferences file " + where + " is damaged (" + error.what() + "); moved it to " +
                             aside.string() + ", but a new file cannot be opened (" + reopenError.what() +
                             "); preferences are kept in memory only in this run");
                openingProblem_ = PreferencesProblem{PreferencesProblem::Kind::damaged, where, aside.string(), false};
                return;
            }
            consolePrint("Preferences file " + where + " is damaged (" + error.what() + "); moved it to " +
                         aside.string() + " and started on defaults");
            openingProblem_ = PreferencesProblem{PreferencesProblem::Kind::damaged, where, aside.string(), true};
            return;
        }
    } catch (const SqliteError& error) {
        consolePrint("Preferences are kept in memory only in this run: cannot open " + where + ": " + error.what());
        openingProblem_ = PreferencesProblem{PreferencesProblem::Kind::cannotOpen, where, std::nullopt, false};
        return;
    } catch (const NewerSchema& newer) {
        consolePrint("Preferences file " + where + " was written by a newer version (layout " +
                     std::to_string(newer.version) + "); it is left as it is and this run keeps preferences in memory only");
        openingProblem_ = PreferencesProblem{PreferencesProblem::Kind::newerVersion, where, where, false};
        return;
    }
    busyTimeout_ = options.busyTimeout;
    for (auto& [key, value] : values)
        setStoredWithoutPersisting(key, std::move(value));
}

bool SqlitePreferencesStore::isOnDisk(std::string_view key) const
{
    std::lock_guard lock(onDiskMutex_);
    return onDisk_.contains(key);
}

void SqlitePreferencesStore::keepInMemory(std::string_view key)
{
    std::lock_guard lock(onDiskMutex_);
    if (auto found = onDisk_.find(key); found != onDisk_.end())
        onDisk_.erase(found);
}

bool SqlitePreferencesStore::readFromDisk(std::string_view key, PieceOrder order,
                                          const std::function<bool(const TextPiece&)>& sink) const
{
    std::lock_guard lock(readerMutex_);
    try {
        if (!reader_)
            reader_ = std::make_unique<TextReader>(database_->fileName(), busyTimeout_);
        return reader_->read(std::string(key), order, sink);
    } catch (const SqliteError& error) {
        consolePrint("Could not read the preference " + std::string(key) + " (" + error.what() + ")");
        return true;
    }
}

std::optional<PreferenceValue> SqlitePreferencesStore::valueOnDisk(std::string_view key) const
{
    std::string text;
    const bool isText = readFromDisk(key, PieceOrder::oldestFirst, [&](const TextPiece& piece) {
        text.append(piece.text);
        return true;
    });
    if (!isText)
        return InMemoryPreferencesStore::valueForKey(key);
    return PreferenceValue(std::move(text));
}

bool SqlitePreferencesStore::boolForKey(std::string_view key) const
{
    if (!isOnDisk(key))
        return InMemoryPreferencesStore::boolForKey(key);
    const auto value = valueOnDisk(key);
    return preferenceAsBool(value ? &*value : nullptr);
}

std::optional<std::string> SqlitePreferencesStore::stringForKey(std::string_view key) const
{
    if (!isOnDisk(key))
        return InMemoryPreferencesStore::stringForKey(key);
    const auto value = valueOnDisk(key);
    return preferenceAsString(value ? &*value : nullptr);
}

float SqlitePreferencesStore::floatForKey(std::string_view key) const
{
    if (!isOnDisk(key))
        return InMemoryPreferencesStore::floatForKey(key);
    const auto value = valueOnDisk(key);
    return preferenceAsFloat(value ? &*value : nullptr);
}

std::int64_t SqlitePreferencesStore::integerForKey(std::string_view key) const
{
    if (!isOnDisk(key))
        return InMemoryPreferencesStore::integerForKey(key);
    const auto value = valueOnDisk(key);
    return preferenceAsInteger(value ? &*value : nullptr);
}

std::optional<PreferenceValue> SqlitePreferencesStore::valueForKey(std::string_view key) const
{
    return isOnDisk(key) ? valueOnDisk(key) : InMemoryPreferencesStore::valueForKey(key);
}

// A plain write replaces the text on disk (base and pieces) and puts the value in memory: from then
// on the key is answered from memory like any other.
void SqlitePreferencesStore::setBool(std::string_view key, bool value)
{
    InMemoryPreferencesStore::setBool(key, value);
    keepInMemory(key);
}

void SqlitePreferencesStore::setInteger(std::string_view key, std::int64_t value)
{
    InMemoryPreferencesStore::setInteger(key, value);
    keepInMemory(key);
}

void SqlitePreferencesStore::setFloat(std::string_view key, float value)
{
    InMemoryPreferencesStore::setFloat(key, value);
    keepInMemory(key);
}

void SqlitePreferencesStore::setString(std::string_view key, std::string_view value)
{
    InMemoryPreferencesStore::setString(key, value);
    keepInMemory(key);
}


void SqlitePreferencesStore::appendString(std::string_view key, std::string_view suffix)
{
    if (!isOnDisk(key)) {
        InMemoryPreferencesStore::appendString(key, suffix);
        return;
    }
    // The text is only on disk, so a piece that cannot be written is the one write lost; the
    // text on disk stays whole.
    std::lock_guard order(writeOrder());
    try {
        database_->append(std::string(key), suffix);
    } catch (const SqliteError& error) {
        consolePrint("Could not save the preference " + std::string(key) + " (" + error.what() + ")");
    }
}

void SqlitePreferencesStore::readTextPieces(std::string_view key, PieceOrder order,
                                            const std::function<bool(const TextPiece&)>& sink) const
{
    if (!isOnDisk(key) || !readFromDisk(key, order, sink))
        InMemoryPreferencesStore::readTextPieces(key, order, sink);
}

std::optional<std::string> SqlitePreferencesStore::textPiece(std::string_view key, std::int64_t id) const
{
    if (!isOnDisk(key))
        return InMemoryPreferencesStore::textPiece(key, id);
    std::lock_guard lock(readerMutex_);
    try {
        if (!reader_)
            reader_ = std::make_unique<TextReader>(database_->fileName(), busyTimeout_);
        return reader_->piece(std::string(key), id);
    } catch (const SqliteError& error) {
        consolePrint("Could not read the preference " + std::string(key) + " (" + error.what() + ")");
        return std::nullopt;
    }
}

std::vector<std::pair<std::string, PreferenceValue>> SqlitePreferencesStore::storedValues() const
{
    auto values = InMemoryPreferencesStore::storedValues();
    std::vector<std::string> onDisk;
    {
        std::lock_guard lock(onDiskMutex_);
        onDisk.assign(onDisk_.begin(), onDisk_.end());
    }
    for (const std::string& key : onDisk) {
        auto value = valueOnDisk(key);
        if (!value)
            continue;
        auto place = std::lower_bound(values.begin(), values.end(), key,
                                      [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
        if (place != values.end() && place->first == key)
            place->second = std::move(*value);
        else
            values.emplace(place, key, std::move(*value));
    }
    return values;
}

std::optional<PreferencesProblem> SqlitePreferencesStore::takeOpeningProblem()
{
    std::lock_guard lock(problemMutex_);
    return std::exchange(openingProblem_, std::nullopt);
}

void SqlitePreferencesStore::persist(const std::string& key, const PreferenceValue& value)
{
    if (!database_)
        return;
    try {
        database_->write(key, value);
        std::lock_guard lock(unsavedMutex_);
        if (auto found = unsaved_.find(key); found != unsaved_.end())
            unsaved_.erase(found);
    } catch (const SqliteError& error) {
        reportFailedWrite(key, error.what());
    }
}

void SqlitePreferencesStore::persistAppend(const std::string& key, std::string_view suffix)
{
    if (!database_)
        return;
    bool keyUnsaved;
    {
        std::lock_guard lock(unsavedMutex_);
        keyUnsaved = unsaved_.contains(key);
    }
    if (keyUnsaved) {
        // The disk holds an older value: write the whole text so that it does not gain pieces.
        std::string whole = preferenceAsString(storedValue(key)).value_or(std::string());
        whole.append(suffix);
        persist(key, whole);
        return;
    }
    try {
        database_->append(key, suffix);
    } catch (const SqliteError& error) {
        reportFailedWrite(key, error.what());
    }
}

bool SqlitePreferencesStore::isSaved(std::string_view key) const
{
    std::lock_guard lock(unsavedMutex_);
    return database_ && !unsaved_.contains(key);
}

void SqlitePreferencesStore::reportFailedWrite(const std::string& key, const std::string& reason)
{
    {
        std::lock_guard lock(unsavedMutex_);
        unsaved_.insert(key);
    }
    consolePrint("Could not save the preference " + key + " (" + reason + "); it is kept in memory for this run");
}

std::filesystem::path standardPreferencesPath()
{
    return userConfigDirectory() / "quorvilander" / "preferences.sqlite3";
}

}  // namespace quorvilander
