/*
 * Tests the remote configuration's pure helpers and its stored state. The helpers are document
 * parsing, prefix key listing, fetch planning, retry deadlines and media-type checks.
 * RemoteConfigStore keeps one fetch state and a separate set of active values in a preferences
 * store; activation copies the fetched values into the active set. Random damage and deep nesting
 * are applied to both the parser and the stored texts, to check that every input ends in a usable
 * result or in a stated error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "remote/RemoteConfigStore.h"
#include "storage/InMemoryPreferencesStore.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

TEST(RemoteConfigDocument, KeepsTextsNumbersAndBooleansAndLeavesOutTheRest)
{
    // Texts keep their spaces; numbers are written back in a normal form. For example, 1.50
    // becomes 1.5, 1e3 becomes 1000.0, and an integer too large for int64 keeps its digits. Nulls,
    // arrays and objects are dropped. An escaped é becomes its UTF-8 bytes.
    auto document = parseRemoteConfigDocument(R"({
        "text": "  as written ", "empty": "", "integer": -12, "large": 9223372036854775808,
        "fraction": 1.50, "exponent": 1e3, "yes": true, "no": false,
        "nothing": null, "list": [1, 2], "nested": {"a": 1}, "unicode": "caf\u00e9"})");
    // The error is printed only when parsing fails.
    ASSERT_TRUE(document.values) << document.error;
    EXPECT_EQ(*document.values, (RemoteConfigValues{{"text", "  as written "}, {"empty", ""}, {"integer", "-12"},
                                                    {"large", "9223372036854775808"}, {"fraction", "1.5"},
                                                    {"exponent", "1000.0"}, {"yes", "true"}, {"no", "false"},
                                                    {"unicode", "caf\xc3\xa9"}}));
}

class UnusableDocument : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(UnusableDocument, GivesNoValuesAndSaysWhy)
{
    auto [text, reason] = GetParam();
    auto document = parseRemoteConfigDocument(text);
    EXPECT_FALSE(document.values);
    EXPECT_THAT(document.error, StartsWith(reason));
}

// Syntax faults, a number out of range (1e400) and invalid UTF-8 give one reason; valid JSON whose
// top level is not an object gives the other.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnusableDocument,
    ::testing::Values(std::pair{"", "The remote configuration is not valid JSON"},
                      std::pair{"{\"a\": ", "The remote configuration is not valid JSON"},
                      std::pair{"{\"a\": 1} trailing", "The remote configuration is not valid JSON"},
                      std::pair{"{\"a\": 1e400}", "The remote configuration is not valid JSON"},
                      std::pair{"{\"a\": \"\xff\"}", "The remote configuration is not valid JSON"},
                      std::pair{"[1, 2]", "The remote configuration is not a JSON object"},
                      std::pair{"\"text\"", "The remote configuration is not a JSON object"},
                      std::pair{"null", "The remote configuration is not a JSON object"}));

// Cuts, drops or replaces a few bytes at random.
std::string damage(std::string text, std::mt19937& random)
{
    // One to four edits per call.
    const int edits = 1 + static_cast<int>(random() % 4);
    // Stops early once the text is empty, since the modulo by text.size() needs a size above zero.
    for (int edit = 0; edit < edits && !text.empty(); ++edit) {
        const std::size_t at = random() % text.size();
        switch (random() % 3) {
        // Case 0 cuts the text at at, case 1 drops the byte there, and any other case writes a
        // random byte in its place.
        case 0: text.resize(at); break;
        case 1: text.erase(at, 1); break;
        default: text[at] = static_cast<char>(random() % 256); break;
        }
    }
    return text;
}

const std::string wellFormed = R"({"text": "caf\u00e9 \"quoted\"", "n": -12.5e3, "b": true, "list": [1, {"x": null}]})";

TEST(RemoteConfigDocument, SurvivesRandomDamageAndDeepNesting)
{
    // A fixed seed makes every run damage the text the same way, so a failure can be repeated.
    std::mt19937 random(20240613);
    for (int round = 0; round < 5000; ++round) {
        const std::string text = damage(wellFormed, random);
        auto document = parseRemoteConfigDocument(text);
        // Every result has exactly one of values or a non-empty error.
        EXPECT_NE(document.values.has_value(), !document.error.empty()) << text;
    }

    // 200000 nested arrays must be skipped without failing while the key after them is still read;
    // the same depth left unclosed must fail.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    auto nested = parseRemoteConfigDocument("{\"deep\": " + deep + ", \"kept\": 1}");
    ASSERT_TRUE(nested.values) << nested.error;
    EXPECT_EQ(*nested.values, (RemoteConfigValues{{"kept", "1"}}));
    EXPECT_FALSE(parseRemoteConfigDocument("{\"deep\": " + std::string(200000, '[')).values);
}

TEST(RemoteConfigDocument, ListsKeysByPrefix)
{
    const RemoteConfigValues values{{"ab", "1"}, {"abc", "2"}, {"b", "3"}, {"a", "4"}};
    // Keys come out sorted, a key equal to the prefix counts, and an empty prefix lists them all.
    EXPECT_THAT(remoteConfigKeysWithPrefix(values, "ab"), ElementsAre("ab", "abc"));
    EXPECT_THAT(remoteConfigKeysWithPrefix(values, ""), ElementsAre("a", "ab", "abc", "b"));
    EXPECT_THAT(remoteConfigKeysWithPrefix(values, "c"), IsEmpty());
}

const TimePoint noon = TimePoint(1'700'000'000s);

struct PlanCase {
    const char* name;
    RemoteConfigFetchState state;
    RemoteConfigFetchPlan expected;
};

class FetchPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(FetchPlan, FollowsTheAgeOfTheValuesAndTheServicesWish)
{
    // 3600 s is the longest age at which fetched values are still used.
    EXPECT_EQ(planRemoteConfigFetch(GetParam().state, noon, 3600s), GetParam().expected);
}

const RemoteConfigValues someValues{{"a", "1"}};

// Age must be strictly under the limit: 3599 s uses the values, 3600 s requests. A fetch time
// after now also requests, and so do times without values. A retry time after now throttles, while
// one equal to now requests. Fresh values are used despite a wait. A wait of exactly 24 h is
// honored, but 24 h plus 1 s is ignored.
INSTANTIATE_TEST_SUITE_P(
    States, FetchPlan,
    ::testing::Values(
        PlanCase{"NothingFetched", {"u"}, RemoteConfigFetchPlan::request},
        PlanCase{"FetchedJustNow", {"u", {}, noon, someValues}, RemoteConfigFetchPlan::useFetchedValues},
        PlanCase{"FetchedAlmostAnHourAgo", {"u", {}, noon - 3599s, someValues}, RemoteConfigFetchPlan::useFetchedValues},
        PlanCase{"FetchedAnHourAgo", {"u", {}, noon - 3600s, someValues}, RemoteConfigFetchPlan::request},
        PlanCase{"FetchedInTheFuture", {"u", {}, noon + 1s, someValues}, RemoteConfigFetchPlan::request},
        PlanCase{"TimeWithoutValues", {"u", {}, noon}, RemoteConfigFetchPlan::request},
        PlanCase{"AskedToWait", {"u", {}, {}, {}, noon + 1s}, RemoteConfigFetchPlan::throttled},
        PlanCase{"WaitIsOver", {"u", {}, {}, {}, noon}, RemoteConfigFetchPlan::request},
        PlanCase{"RecentValuesNeedNoRequest", {"u", {}, noon - 10s, someValues, noon + 60s},
                 RemoteConfigFetchPlan::useFetchedValues},
        PlanCase{"OldValuesWait", {"u", {}, noon - 7200s, someValues, noon + 60s}, RemoteConfigFetchPlan::throttled},
        PlanCase{"AskedToWaitADay", {"u", {}, {}, {}, noon + 24h}, RemoteConfigFetchPlan::throttled},
        // Stored by an older version that kept any wait, or the clock went back a long way.
        PlanCase{"StoredWaitBeyondADayIsIgnored", {"u", {}, {}, {}, noon + 24h + 1s}, RemoteConfigFetchPlan::request}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeadlineCase {
    const char* name;
    std::int64_t waitSeconds;
    std::chrono::seconds expected;
};

class RetryDeadline : public ::testing::TestWithParam<DeadlineCase> {};

// The wait is clamped to between 0 and 86400 s: 86401 and INT64_MAX give a day, and −300 and
// INT64_MIN give zero.
TEST_P(RetryDeadline, IsTheWaitCutToZeroToADay)
{
    EXPECT_EQ(remoteConfigRetryDeadline(noon, GetParam().waitSeconds), noon + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, RetryDeadline,
    ::testing::Values(DeadlineCase{"None", 0, 0s}, DeadlineCase{"AMinute", 60, 60s},
                      DeadlineCase{"ADay", 86400, 24h}, DeadlineCase{"ADayAndASecond", 86401, 24h},
                      DeadlineCase{"Largest32Bit", 2147483647, 24h},
                      DeadlineCase{"Largest64Bit", INT64_MAX, 24h},
                      DeadlineCase{"InThePast", -300, 0s}, DeadlineCase{"Smallest64Bit", INT64_MIN, 0s}),
    [](const auto& info) { return std::string(info.param.name); });

struct MediaTypeCase {
    std::optional<std::string_view> type;
    bool accepted;
};

TEST(RemoteConfigMediaType, AcceptsJsonAndPlainTextOnly)
{
    // Matching is case-insensitive; a +json suffix needs a subtype before it; json5, jsonx, an
    // empty string and no type at all are refused.
    const MediaTypeCase cases[] = {
        {"application/json", true},  {"APPLICATION/Json", true}, {"application/vnd.example+json", true},
        {"text/plain", true},        {"text/html", false},       {"application/javascript", false},
        {"application/+json", false}, {"application/json5", false}, {"application/jsonx", false},
        {"", false},                 {std::nullopt, false}};
    for (const auto& [type, accepted] : cases) {
        SCOPED_TRACE(std::string(type.value_or("(none)")));
        const auto problem = remoteConfigMediaTypeProblem(type);
        EXPECT_EQ(!problem.has_value(), accepted) << problem.value_or("");
    }
    EXPECT_EQ(remoteConfigMediaTypeProblem("text/html"),
              "The remote configuration was served as text/html, not as JSON");
}

class RemoteConfigStoreTest : public ::testing::Test {
protected:
    InMemoryPreferencesStore preferences;
    testing::RecordingConsole console;
};

TEST_F(RemoteConfigStoreTest, KeepsTheFetchStateOfOneAddress)
{
    RemoteConfigStore store(preferences);
    // Fields in order: url, etag, fetch time, values, retry time.
    const RemoteConfigFetchState state{"https://config.example/a.json", "\"v1\"", noon, someValues, noon + 5s};
    store.saveFetchState(state);

    EXPECT_EQ(store.fetchState("https://config.example/a.json"), state);
    // Asking for another address gives a state holding only that address.
    EXPECT_EQ(store.fetchState("https://config.example/b.json"), RemoteConfigFetchState{"https://config.example/b.json"});
    // A new store over the same preferences reads the state back, so saving writes through to the
    // preferences.
    EXPECT_EQ(RemoteConfigStore(preferences).fetchState(state.url), state);
}

TEST_F(RemoteConfigStoreTest, ActivationMakesTheFetchedValuesActiveAndKeepsThem)
{
    RemoteConfigStore store(preferences);
    // With nothing fetched, there is nothing to activate.
    EXPECT_FALSE(store.activate());

    store.saveFetchState({"u", {}, noon, RemoteConfigValues{{"b", "2"}, {"a", "1"}}});
    // Fetched values are not active until activate is called.
    EXPECT_FALSE(store.activeValue("a"));
    EXPECT_TRUE(store.activate());
    // A second activation with no new fetch reports no change.
    EXPECT_FALSE(store.activate());
    EXPECT_EQ(store.activeValue("a"), "1");
    EXPECT_THAT(store.activeKeys(""), ElementsAre("a", "b"));

    // A fetch from another address replaces what the next activation brings.
    store.saveFetchState({"v", {}, noon, RemoteConfigValues{{"c", "3"}}});
    // Until the next activation, a fresh store still sees the previous active keys.
    EXPECT_THAT(RemoteConfigStore(preferences).activeKeys(""), ElementsAre("a", "b"));
    EXPECT_TRUE(store.activate());
    EXPECT_THAT(RemoteConfigStore(preferences).activeKeys(""), ElementsAre("c"));
}

struct DamagedCase {
    const char* name;
    const char* fetched;
    const char* active;
    RemoteConfigFetchState expectedState;
    std::vector<std::string> expectedActiveKeys;
    std::size_t consoleLines;
};

class DamagedRemoteConfigs : public RemoteConfigStoreTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedRemoteConfigs, AreReadAsFarAsTheyGo)
{
    // Both stored texts are written under the store's own keys before the store is built.
    preferences.setString(RemoteConfigStore::fetchStateKey, GetParam().fetched);
    preferences.setString(RemoteConfigStore::activeValuesKey, GetParam().active);
    RemoteConfigStore store(preferences);

    EXPECT_EQ(store.fetchState("u"), GetParam().expectedState);
    EXPECT_EQ(store.activeKeys(""), GetParam().expectedActiveKeys);
    EXPECT_EQ(console.lines().size(), GetParam().consoleLines);
}

// Texts that are not JSON or not objects log one console line per key. Wrong field types are
// dropped without a message, one value or field at a time. A state that keeps only the requested
// address means nothing else could be used. A fetch time that is not a number is dropped while the
// empty values are kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedRemoteConfigs,
    ::testing::Values(
        DamagedCase{"NotJson", "{\"url\": \"u\", ", "garbage", {"u"}, {}, 2},
        DamagedCase{"NotObjects", "[1]", "\"a\"", {"u"}, {}, 2},
        DamagedCase{"UrlNotText", R"({"url": 5, "values": {"a": "1"}})", "{}", {"u"}, {}, 0},
        DamagedCase{"ValuesNotText", R"({"url": "u", "values": {"a": 1, "b": "2"}})", R"({"a": [], "b": "2"})",
                    {"u", {}, {}, RemoteConfigValues{{"b", "2"}}}, {"b"}, 0},
        DamagedCase{"TimesOutOfRange", R"({"url": "u", "etag": 7, "fetchedAt": 9223372036854775807, "retryAfter": -5})",
                    "{}", {"u"}, {}, 0},
        DamagedCase{"TimeNotANumber", R"({"url": "u", "fetchedAt": "noon", "values": {}})", "{}",
                    {"u", {}, {}, RemoteConfigValues{}}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConfigStoreTest, SurvivesRandomlyDamagedStoredTexts)
{
    // Produces real stored texts through save and activate, so the damage below starts from the
    // store's own format.
    RemoteConfigStore original(preferences);
    original.saveFetchState({"u", "\"v1\"", noon, RemoteConfigValues{{"a", "1"}, {"b", "caf\xc3\xa9"}}, noon + 5s});
    original.activate();
    const std::string fetched = *preferences.stringForKey(RemoteConfigStore::fetchStateKey);
    const std::string active = *preferences.stringForKey(RemoteConfigStore::activeValuesKey);

    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        preferences.setString(RemoteConfigStore::fetchStateKey, damage(fetched, random));
        preferences.setString(RemoteConfigStore::activeValuesKey, damage(active, random));
        RemoteConfigStore store(preferences);
        const auto state = store.fetchState("u");
        // Whatever the damage, the state is tied to the requested address.
        EXPECT_EQ(state.url, "u");
        store.activate();
        // Every key the store lists as active must also give a value.
        for (const auto& key : store.activeKeys(""))
            EXPECT_TRUE(store.activeValue(key));
    }
}

}  // namespace
}  // namespace quorvilander
