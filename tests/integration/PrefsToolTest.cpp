// quorvilander-tool prefs, run as a program on a store in a temp config folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sqlite3.h>

#include "storage/SqlitePreferencesStore.h"
#include "support/Fakes.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Overwrites the user_version field in the database header, which the store reads when it opens
// the file.
void setUserVersion(const std::filesystem::path& file, int version)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class PrefsTool : public ::testing::Test {
protected:
    // Runs the built tool as a separate process, with "prefs" put in front of the given arguments.
    testing::ProgramResult prefs(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "prefs");
        // QUORVILANDER_TOOL_PATH is expected to be defined at build time with the tool's path.
        return testing::runProgram(QUORVILANDER_TOOL_PATH, arguments);
    }
    // The database lies under the isolated config home, so runs never touch the real user
    // configuration.
    std::filesystem::path file() const { return xdg.configHome() / "quorvilander" / "preferences.sqlite3"; }

    testing::IsolatedXdg xdg;
};

TEST_F(PrefsTool, ListOnAnEmptyStoreShowsTheRegisteredDefaultsSorted)
{
    auto result = prefs({"list"});
    EXPECT_EQ(result.status, 0);
    // Ten rows, one per registered default, sorted by key, each with the key, type and value
    // separated by tabs; empty strings print as nothing after the last tab.
    EXPECT_EQ(result.standardOutput,
              "BIG_FONT_NEAR_KEY\tbool\tfalse\n"
              "ENABLE_FACIAL_TRACKING\tbool\tfalse\n"
              "KEEP_HISTORY\tbool\ttrue\n"
              "LAST_FONT_OFFSET\tint\t0\n"
              "LAST_PAGE_KEY\tstring\t\n"
              "QUORVILANDER_HISTORY\tstring\t\n"
              "READER_FONT\tstring\tsans\n"
              "REOPEN_LAST_PAGE\tbool\ttrue\n"
              "SAW_TUTORIAL\tbool\tfalse\n"
              "SEND_USAGE_DATA\tbool\ttrue\n");
    EXPECT_EQ(result.standardError, "");
}

// One set call and its expected readings through get, list and a direct store read.
struct SetCase {
    const char* name;
    const char* key;
    const char* type;
    const char* value;
    // What get prints, and what the app reads.
    const char* printed;
    PreferenceValue stored;
    // Shows only the case name in gtest failure messages.
    friend void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }
};

class PrefsToolSet : public PrefsTool, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PrefsToolSet, StoresTheTypedValueThatGetAndListAndTheAppRead)
{
    const SetCase& c = GetParam();
    auto set = prefs({"set", c.key, c.type, c.value});
    ASSERT_EQ(set.status, 0) << set.standardError;
    EXPECT_EQ(set.standardOutput, "");

    auto get = prefs({"get", c.key});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.standardOutput, std::string(c.printed) + "\n");

    // The stored value wins over a registered default, with its own type, in key order.
    auto list = prefs({"list"});
    // The list row must carry the type that was set, even when the key's registered default has
    // another type.
    const std::string row = std::string(c.key) + "\t" + c.type + "\t" + c.printed + "\n";
    EXPECT_THAT(list.standardOutput, HasSubstr(row));
    // Keys that have a default replace its row, keeping ten lines; APP_OPENED_COUNT_2 is not among
    // the defaults, so it adds an eleventh.
    EXPECT_EQ(std::count(list.standardOutput.begin(), list.standardOutput.end(), '\n'),
              std::string(c.key) == "APP_OPENED_COUNT_2" ? 11 : 10);

    // Opens the file directly to check both the stored value and its type.
    EXPECT_EQ(SqlitePreferencesStore(file()).valueForKey(c.key), c.stored);
}

// Float cases print the shortest text that reads back as the same float (2.5e-3 prints 0.0025),
// and StringOverBool stores the text "true" over a bool default.
INSTANTIATE_TEST_SUITE_P(
    Types, PrefsToolSet,
    ::testing::Values(
        SetCase{"Bool", "KEEP_HISTORY", "bool", "false", "false", false},
        SetCase{"Int", "APP_OPENED_COUNT_2", "int", "-9223372036854775808", "-9223372036854775808",
                std::numeric_limits<std::int64_t>::min()},
        SetCase{"FloatOverIntegerDefault", "LAST_FONT_OFFSET", "float", "-3.5", "-3.5", -3.5},
        // Shortest text that reads back as the same float, not the double's digits.
        SetCase{"FloatInexact", "LAST_FONT_OFFSET", "float", "0.1", "0.1", static_cast<double>(0.1f)},
        SetCase{"FloatExponent", "LAST_FONT_OFFSET", "float", "2.5e-3", "0.0025", static_cast<double>(0.0025f)},
        SetCase{"String", "LAST_PAGE_KEY", "string", "{\"title\":\"Straße\",\"url\":\"a b\"}",
                "{\"title\":\"Straße\",\"url\":\"a b\"}", std::string("{\"title\":\"Straße\",\"url\":\"a b\"}")},
        SetCase{"EmptyString", "QUORVILANDER_HISTORY", "string", "", "", std::string()},
        SetCase{"StringOverBool", "SAW_TUTORIAL", "string", "true", "true", std::string("true")}),
    [](const auto& info) { return std::string(info.param.name); });

class PrefsToolUsage : public PrefsTool, public ::testing::WithParamInterface<std::vector<std::string>> {};

// Usage errors exit with 2, unlike command failures, which exit with 1.
TEST_P(PrefsToolUsage, BadArgumentsExitTwoWithUsageAndWriteNothing)
{
    auto result = prefs(GetParam());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_THAT(result.standardError, StartsWith("quorvilander-tool: "));
    EXPECT_THAT(result.standardError, HasSubstr("usage: prefs list | get KEY | set KEY bool|int|float|string VALUE"));
    // The file may never have been created, which also counts as writing nothing.
    if (std::filesystem::exists(file())) {
        testing::RecordingConsole quiet;
        EXPECT_TRUE(SqlitePreferencesStore(file()).storedValues().empty());
    }
}

// Shows what the parser rejects: unknown commands or types, missing or extra words, bool values
// other than true or false, an int that is fractional, has trailing text, is empty, or is one past
// the int64 maximum, and a float that is not a number, is infinite, is beyond float range (1e39),
// or uses a decimal comma.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PrefsToolUsage,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"remove", "KEY"},
                      std::vector<std::string>{"list", "extra"}, std::vector<std::string>{"get"},
                      std::vector<std::string>{"set", "KEY", "int"},
                      std::vector<std::string>{"set", "KEY", "double", "1"},
                      std::vector<std::string>{"set", "KEY", "bool", "yes"},
                      std::vector<std::string>{"set", "KEY", "bool", "TRUE"},
                      std::vector<std::string>{"set", "KEY", "int", "1.5"},
                      std::vector<std::string>{"set", "KEY", "int", "12abc"},
                      std::vector<std::string>{"set", "KEY", "int", ""},
                      std::vector<std::string>{"set", "KEY", "int", "9223372036854775808"},
                      std::vector<std::string>{"set", "KEY", "float", "abc"},
                      std::vector<std::string>{"set", "KEY", "float", "nan"},
                      std::vector<std::string>{"set", "KEY", "float", "-inf"},
                      std::vector<std::string>{"set", "KEY", "float", "1e39"},
                      std::vector<std::string>{"set", "KEY", "float", "1,5"}));

// Exit status 1 separates a missing key from a usage error, and the message names the key.
TEST_F(PrefsTool, GetOfAKeyWithoutAValueFails)
{
    auto result = prefs({"get", "NO_SUCH_KEY"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_THAT(result.standardError, HasSubstr("NO_SUCH_KEY"));
}

// A file from a newer version is left alone: the tool cannot answer for it, nor write to it.
TEST_F(PrefsTool, AFileThatCannotBeUsedFailsEveryCommand)
{
    {
        testing::RecordingConsole quiet;
        // Writing one value creates the file with the store's schema before its version is
        // changed.
        SqlitePreferencesStore(file()).setBool("KEEP_HISTORY", false);
    }
    // Raising user_version to 7 makes the store refuse the file.
    setUserVersion(file(), 7);
    // Reads fail just like the write: each command exits 1 with nothing on standard output.
    for (auto arguments : {std::vector<std::string>{"list"}, {"get", "KEEP_HISTORY"}, {"set", "KEEP_HISTORY", "bool", "true"}}) {
        auto result = prefs(arguments);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_EQ(result.standardOutput, "") << arguments[0];
        EXPECT_THAT(result.standardError, HasSubstr("newer version")) << arguments[0];
        EXPECT_THAT(result.standardError, HasSubstr("cannot be used")) << arguments[0];
    }
}

// The store's console line about a damaged file goes to standard error, so that the listing
// stays clean.
TEST_F(PrefsTool, ADamagedFileIsReportedOnStandardError)
{
    std::filesystem::create_directories(file().parent_path());
    // A plain text file where the database should be.
    std::ofstream(file()) << "not a database";
    auto result = prefs({"get", "KEEP_HISTORY"});
    // The get still succeeds and prints the registered default true, so a damaged file does not
    // stop the command.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "true\n");
    EXPECT_THAT(result.standardError, HasSubstr("is damaged"));
}

}  // namespace
}  // namespace quorvilander
