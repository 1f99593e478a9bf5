/*
 * Runs the history tool as a separate program against a preferences store in an isolated config
 * folder, after writing history into that store directly, and checks its output, exit status and
 * what stays stored. The fixture's tool helper puts the "history" action first and fixes locale
 * and zone defaults. storeHistory and storedValue each open their own store handle and drop it on
 * return. The days cases vary locale and zone over the same four visits. The usage cases check
 * that a refused command leaves the stored history as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "storage/SqlitePreferencesStore.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using testing::ProgramResult;

// Records in the stored text are joined by this marker, and each record is followed by one, the
// last included.
constexpr const char* separator = "<!iEND!i>";

// A history date for a UTC wall-clock time in May 2024.
double mayUtc(int day, int hour, int minute = 0)
{
    // The list test expects mayUtc(2, 9) to print as 736333200. That is this value plus 86400 for
    // one day and 32400 for nine hours, so this value is 736214400 in history dates.
    const double firstOfMay2024 = 1714521600.0 - historyReferenceDateUnixSeconds;
    return firstOfMay2024 + (day - 1) * 86400.0 + hour * 3600.0 + minute * 60.0;
}

// Dereferences the encoder's result without a check, so only objects it can encode belong here.
std::string encoded(const HistoryObject& object) { return *encodeHistoryObject(object); }

// The tool against the standard store in a private config folder, in a fixed language and zone
// unless a test says otherwise.
class HistoryTool : public ::testing::Test {
protected:
    ProgramResult tool(std::vector<std::string> arguments, std::map<std::string, std::optional<std::string>> environment = {})
    {
        arguments.insert(arguments.begin(), "history");
        // try_emplace keeps any value the test passed, so these are defaults only. LC_ALL and
        // LC_MESSAGES get no value here because either would take precedence over LANG for the
        // language.
        environment.try_emplace("LC_ALL", std::nullopt);
        environment.try_emplace("LC_MESSAGES", std::nullopt);
        environment.try_emplace("LANG", "en_US.UTF-8");
        // With mayUtc giving UTC times, a UTC zone makes the days labels match those times unless
        // a case sets TZ or --timezone.
        environment.try_emplace("TZ", "UTC");
        return testing::runProgram(QUORVILANDER_TOOL_PATH, arguments, environment);
    }

    void storeHistory(const std::string& text)
    {
        SqlitePreferencesStore store(standardPreferencesPath());
        store.setString("QUORVILANDER_HISTORY", text);
    }

    std::optional<PreferenceValue> storedValue(const std::string& key)
    {
        SqlitePreferencesStore store(standardPreferencesPath());
        // Scans everything stored in turn. A key never written gives nullopt, which is distinct
        // from a key holding the empty text.
        for (auto& [name, value] : store.storedValues()) {
            if (name == key)
                return value;
        }
        return std::nullopt;
    }

    testing::IsolatedXdg xdg;
};

TEST_F(HistoryTool, ListPrintsEachDecodedRecordInStoredOrderInItsEncodedForm)
{
    {
        // The block ends the store and the settings manager before the tool starts, so the tool
        // opens the file with no handle of this process on it.
        SqlitePreferencesStore store(standardPreferencesPath());
        // Stores one record with escaped slashes, markup in its title, a fractional date and an
        // extra field, then a piece that is not JSON, then a record without a date. The trailing
        // marker adds no record.
        store.setString("QUORVILANDER_HISTORY",
                        std::string(R"({"url":"https:\/\/a.example\/","title":"A <b>","date":737000000.25,"extra":[1]})") + separator +
                            "corrupt piece" + separator + R"({"title":"no date","url":"https://n.example/"})" + separator);
        SettingsManager settings(store);
        // Appended by the settings manager after the directly written text, so it prints last.
        settings.addHistoryObject({"Recorded\nvisit", "https://r.example/?q=a b", mayUtc(2, 9)});
    }
    const auto result = tool({"list"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput,
              R"({"title":"A \u003cb>","url":"https://a.example/","date":737000000.25})"
              "\n"
              R"({"title":"no date","url":"https://n.example/"})"
              "\n"
              R"({"title":"Recorded\nvisit","url":"https://r.example/?q=a b","date":736333200})"
              "\n");
}

TEST_F(HistoryTool, AnEmptyOrMissingHistoryListsNothing)
{
    // Nothing was stored in the fresh config folder, so both actions see a missing key.
    for (const char* action : {"list", "days"}) {
        const auto result = tool({action});
        EXPECT_EQ(result.status, 0) << action << ": " << result.standardError;
        EXPECT_EQ(result.standardOutput, "") << action;
    }
}

// One days case: its test name, the options placed after "days", environment overrides for the
// tool, and the exact expected output.
struct DaysCase {
    const char* name;
    std::vector<std::string> options;
    std::map<std::string, std::optional<std::string>> environment;
    const char* expected;
};

// Makes gtest show a case by its name instead of its bytes.
void PrintTo(const DaysCase& daysCase, std::ostream* out) { *out << daysCase.name; }

class HistoryToolDays : public HistoryTool, public ::testing::WithParamInterface<DaysCase> {};

// Visits at 09:00 and 22:30 on 2 May and 08:00 on 3 May (UTC), and one without a date.
TEST_P(HistoryToolDays, PrintsTheLabelsNewestFirstWithTheirCounts)
{
    std::string text;
    for (const HistoryObject& visit : {HistoryObject{"a", "https://a.example/", mayUtc(2, 9)},
                                       HistoryObject{"b", "https://b.example/", mayUtc(2, 22, 30)},
                                       HistoryObject{"c", "https://c.example/", std::nullopt},
                                       HistoryObject{"d", "https://d.example/", mayUtc(3, 8)}})
        text += encoded(visit) + separator;
    // The undated record c is stored but counted on no day.
    storeHistory(text);

    const auto& param = GetParam();
    std::vector<std::string> arguments{"days"};
    arguments.insert(arguments.end(), param.options.begin(), param.options.end());
    const auto result = tool(arguments, param.environment);
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, param.expected);
}

// Counts per day follow the zone. In Berlin (UTC+2), 22:30 on 2 May is 00:30 on 3 May, giving 3
// May 2 and 2 May 1. In Tokyo (UTC+9) the same visit is 07:30 on 3 May. In New York (UTC-4), 08:00
// on 3 May is 04:00 on 3 May, so its counts match UTC. A locale without a language keeps the
// English names.
INSTANTIATE_TEST_SUITE_P(
    LocalesAndZones, HistoryToolDays,
    ::testing::Values(
        DaysCase{"EnglishUtc", {}, {}, "May 3\t1\nMay 2\t2\n"},
        DaysCase{"GermanBerlin", {"--locale", "de_DE", "--timezone", "Europe/Berlin"}, {}, "Mai 3\t2\nMai 2\t1\n"},
        DaysCase{"OptionsInEitherOrder", {"--timezone", "Asia/Tokyo", "--locale", "ja"}, {}, "5月 3\t2\n5月 2\t1\n"},
        DaysCase{"UserLocaleAndSystemZone", {}, {{"LANG", "fr_FR.UTF-8"}, {"TZ", "America/New_York"}}, "mai 3\t1\nmai 2\t2\n"},
        DaysCase{"LocaleWithoutLanguage", {"--locale", "_DE"}, {}, "May 3\t1\nMay 2\t2\n"},
        DaysCase{"GreekScript", {"--locale", "el_GR", "--timezone", "UTC"}, {}, "Μαΐου 3\t1\nΜαΐου 2\t2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryTool, ClearWritesTheEmptyTextAndLeavesTheOtherKeysAlone)
{
    const HistoryObject last{"b", "https://b.example/", 2.0};
    {
        SqlitePreferencesStore store(standardPreferencesPath());
        // setString then appendString builds a two-record text. LAST_PAGE_KEY holds a record too,
        // so a clear that matched by content rather than by key would show.
        store.setString("QUORVILANDER_HISTORY", encoded({"a", "https://a.example/", 1.0}) + separator);
        store.appendString("QUORVILANDER_HISTORY", encoded(last) + separator);
        store.setString("LAST_PAGE_KEY", encoded(last));
    }
    const auto result = tool({"clear"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    // The history key is kept, holding the empty text, rather than removed.
    EXPECT_EQ(storedValue("QUORVILANDER_HISTORY"), PreferenceValue(std::string()));
    EXPECT_EQ(storedValue("LAST_PAGE_KEY"), PreferenceValue(encoded(last)));
    EXPECT_EQ(tool({"list"}).standardOutput, "");
}

TEST_F(HistoryTool, AStoreThatCannotBeOpenedIsAFailure)
{
    // The store's folder is taken by a plain file.
    std::ofstream(xdg.configHome() / "quorvilander") << "not a folder";
    for (const char* action : {"list", "days", "clear"}) {
        const auto result = tool({action});
        EXPECT_EQ(result.status, 1) << action;
        EXPECT_EQ(result.standardOutput, "") << action;
        EXPECT_THAT(result.standardError, ::testing::HasSubstr("quorvilander-tool: history ")) << action;
    }
}

TEST_F(HistoryTool, TheStoresNotesGoToStandardErrorAndLeaveTheOutputClean)
{
    // An existing file that is not a database: the tool still exits 0 and lists nothing, and its
    // note about the damage goes to standard error only.
    std::filesystem::create_directories(standardPreferencesPath().parent_path());
    std::ofstream(standardPreferencesPath()) << "this is not a database, it is damaged beyond use";
    const auto result = tool({"list"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_THAT(result.standardError, ::testing::HasSubstr("damaged"));
}

class HistoryToolUsage : public HistoryTool, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(HistoryToolUsage, IsRefusedWithStatusTwoAndAMessageOnStandardError)
{
    // Stored first so that the last check proves a refused command, even "clear now", wrote
    // nothing.
    const std::string stored = encoded({"a", "https://a.example/", 1.0}) + separator;
    storeHistory(stored);
    const auto result = tool(GetParam());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_THAT(result.standardError, ::testing::StartsWith("quorvilander-tool: "));
    EXPECT_EQ(storedValue("QUORVILANDER_HISTORY"), PreferenceValue(stored));
}

// The cases are no action, an unknown action, an option list does not take, an extra word after
// clear, --locale without its value, an unknown zone, an unknown option, and a bare word where an
// option belongs.
INSTANTIATE_TEST_SUITE_P(BadArguments, HistoryToolUsage,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"show"},
                                           std::vector<std::string>{"list", "--all"}, std::vector<std::string>{"clear", "now"},
                                           std::vector<std::string>{"days", "--locale"},
                                           std::vector<std::string>{"days", "--timezone", "Mars/Olympus_Mons"},
                                           std::vector<std::string>{"days", "--colour", "red"},
                                           std::vector<std::string>{"days", "de_DE"}));

}  // namespace
}  // namespace quorvilander
