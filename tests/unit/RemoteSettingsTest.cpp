/*
 * Checks RemoteSettings against a FakeRemoteConfigClient: how a read turns the client's active
 * text into a string, bool or 64-bit integer, how fetch reports each outcome and when it
 * activates, and how shared() is replaced. Each read goes through ScenarioParameter<T>. Its
 * default both picks the conversion and is returned when the key is absent or its text does not
 * convert. The fetch tests share a fixture whose settings wrap the fixture's client. They judge
 * each outcome by the console lines, the client's activation count and how often the completion
 * ran.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <variant>

#include "remote/RemoteSettings.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Typed = std::variant<std::string, bool, std::int64_t>;

// One read of a parameter: the remote text (none: the key is absent), the parameter's default
// (its type picks the conversion) and what the read gives.
struct ConversionCase {
    // When empty, setActiveValue is never called, so the key is missing from the client rather
    // than set to empty text.
    std::optional<std::string> remote;
    // expected must hold the same alternative as this, since variant equality compares the held
    // alternative first; the integer cases therefore spell std::int64_t on both sides.
    Typed defaultValue;
    Typed expected;
};

// Gives failures a readable label: the quoted text or "absent", then the alternative's index (0
// string, 1 bool, 2 integer), so {"TRUE", false, true} prints as the quoted TRUE followed by "as
// type #1".
void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << (c.remote ? "\"" + *c.remote + "\"" : std::string("absent")) << " as type #" << c.defaultValue.index();
}

class RemoteValueConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(RemoteValueConversionTest, ReadsTheRemoteTextOrTheDefault)
{
    auto client = std::make_shared<testing::FakeRemoteConfigClient>();
    if (GetParam().remote)
        client->setActiveValue("parameter", *GetParam().remote);
    RemoteSettings settings(client);

    // The generic lambda is instantiated once per alternative, so T is the default's own type and
    // one test body exercises all three conversions; the result is wrapped back into Typed for
    // comparison.
    Typed read = std::visit(
        [&](const auto& defaultValue) -> Typed {
            using T = std::decay_t<decltype(defaultValue)>;
            return settings.value(ScenarioParameter<T>{"parameter", defaultValue});
        },
        GetParam().defaultValue);
    EXPECT_EQ(read, GetParam().expected);
}

// These give the exact edges: each of them parses, while one past either end reads the default 99.
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

// Strings come back verbatim, surrounding spaces included; only an absent key or empty text yields
// the default.
INSTANTIATE_TEST_SUITE_P(
    Text, RemoteValueConversionTest,
    ::testing::Values(ConversionCase{std::nullopt, "fallback", "fallback"},
                      ConversionCase{"", "fallback", "fallback"},
                      ConversionCase{" padded ", "fallback", " padded "},
                      ConversionCase{"variant_a", "fallback", "variant_a"}));

// Upper and mixed case convert; "yes", "2" and text with a space on either side read the default,
// which is why "yes" gives true with default true and false with default false.
INSTANTIATE_TEST_SUITE_P(
    Boolean, RemoteValueConversionTest,
    ::testing::Values(ConversionCase{"TRUE", false, true}, ConversionCase{"True", false, true},
                      ConversionCase{"1", false, true}, ConversionCase{"FALSE", true, false},
                      ConversionCase{"0", true, false}, ConversionCase{"yes", true, true},
                      ConversionCase{"yes", false, false}, ConversionCase{"2", false, false},
                      ConversionCase{" true", false, false}, ConversionCase{"true ", false, false},
                      ConversionCase{"", true, true}, ConversionCase{std::nullopt, true, true}));

// An optional sign and leading zeros are accepted; spaces, fractions, a lone or doubled sign,
// exponents, a hex prefix, non-ASCII digits, out-of-range values and empty text all read 99. For
// example "9223372036854775808" is one above the largest value and so falls back.
INSTANTIATE_TEST_SUITE_P(
    Integer, RemoteValueConversionTest,
    ::testing::Values(ConversionCase{"+7", std::int64_t{99}, std::int64_t{7}},
                      ConversionCase{"-12", std::int64_t{99}, std::int64_t{-12}},
                      ConversionCase{"007", std::int64_t{99}, std::int64_t{7}},
                      ConversionCase{" 7", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"7 ", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"7.5", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"+", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"-", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"+-7", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"1e3", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"0x10", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"\xd9\xa1\xd9\xa2", std::int64_t{99}, std::int64_t{99}},  // Arabic-Indic 12
                      ConversionCase{"9223372036854775807", std::int64_t{99}, largest},
                      ConversionCase{"9223372036854775808", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"-9223372036854775808", std::int64_t{99}, smallest},
                      ConversionCase{"-9223372036854775809", std::int64_t{99}, std::int64_t{99}},
                      ConversionCase{"", std::int64_t{99}, std::int64_t{99}}));

TEST(RemoteValueConversion, TypesWithoutAConversionAlwaysReadTheirDefault)
{
    // A local type with no conversion; operator== is defaulted only so EXPECT_EQ can compare it.
    struct Colour {
        int red, green, blue;
        bool operator==(const Colour&) const = default;
    };
    auto client = std::make_shared<testing::FakeRemoteConfigClient>();
    // "2.5" is a well-formed number, so reading 1.5 and 0.25 below shows floating types get no
    // conversion at all.
    client->setActiveValue("ratio", "2.5");
    client->setActiveValue("count", "7");
    RemoteSettings settings(client);

    EXPECT_EQ(settings.value(ScenarioParameter<double>{"ratio", 1.5}), 1.5);
    EXPECT_EQ(settings.value(ScenarioParameter<float>{"ratio", 0.25f}), 0.25f);
    // "7" is a valid integer, yet int still reads its default 3, while long long below reads 7.
    EXPECT_EQ(settings.value(ScenarioParameter<int>{"count", 3}), 3);
    EXPECT_EQ(settings.value(ScenarioParameter<Colour>{"count", {1, 2, 3}}), (Colour{1, 2, 3}));
    // Any signed 64-bit type converts, whatever the standard library calls it.
    EXPECT_EQ(settings.value(ScenarioParameter<long long>{"count", 3}), 7);
}

TEST(RemoteValueConversion, EveryReadAsksTheClientAgain)
{
    auto client = std::make_shared<testing::FakeRemoteConfigClient>();
    RemoteSettings settings(client);
    const ScenarioParameter<std::string> greeting{"greeting", "hello"};

    // Nothing is cached: before the value is set the key is absent and the default comes back, and
    // the value set afterwards shows on the very next read.
    EXPECT_EQ(settings.value(greeting), "hello");
    client->setActiveValue("greeting", "bonjour");
    EXPECT_EQ(settings.value(greeting), "bonjour");
}

class RemoteSettingsFetch : public ::testing::Test {
protected:
    // Fetches once and checks that the completion ran exactly once.
    void fetch()
    {
        // The count is checked as soon as fetch returns, so with this client the completion must
        // run before fetch returns, exactly once on every outcome.
        int completions = 0;
        settings.fetch([&] { ++completions; });
        EXPECT_EQ(completions, 1);
    }

    testing::RecordingConsole console;
    std::shared_ptr<testing::FakeRemoteConfigClient> client = std::make_shared<testing::FakeRemoteConfigClient>();
    RemoteSettings settings{client};
};

TEST_F(RemoteSettingsFetch, SuccessActivatesAndListsTheActivatedValues)
{
    client->setFetchedValues({{"welcome", "hi there"}, {"limit", "7"}, {"empty", ""}});
    fetch();

    // Each fetch passes an expiration of 3600 seconds.
    EXPECT_THAT(client->fetchExpirations(), ElementsAre(std::chrono::seconds(3600)));
    EXPECT_EQ(client->activateCount(), 1);
    // After a successful activation the listing is a blank line, a header, each key sorted by name
    // and indented four spaces as "key: value" (an empty value leaves nothing after the colon),
    // then a blank line; the activated value is readable right after.
    EXPECT_THAT(console.lines(), ElementsAre("Activate remote configs successfuly", "", "REMOTE CONFIGS:",
                                             "    empty: ", "    limit: 7", "    welcome: hi there", ""));
    EXPECT_EQ(settings.value(ScenarioParameter<std::int64_t>{"limit", 0}), 7);
}

TEST_F(RemoteSettingsFetch, SuccessWithoutKeysWritesNoListing)
{
    // With no keys only the success line appears, and a later printRemoteConfigs writes nothing,
    // not even the header.
    fetch();
    EXPECT_THAT(console.lines(), ElementsAre("Activate remote configs successfuly"));

    console.clear();
    settings.printRemoteConfigs();
    EXPECT_THAT(console.lines(), IsEmpty());
}

TEST_F(RemoteSettingsFetch, AnotherStatusWithoutErrorIsReportedAndNotActivated)
{
    // A status other than success, without an error, is reported by its hyphenated name and never
    // activates.
    client->setFetchedValues({{"limit", "7"}});
    client->answerFetches(RemoteConfigFetchStatus::throttled);
    fetch();
    client->answerFetches(RemoteConfigFetchStatus::failure);
    fetch();
    client->answerFetches(RemoteConfigFetchStatus::noFetchYet);
    fetch();

    EXPECT_EQ(client->activateCount(), 0);
    EXPECT_THAT(console.lines(), ElementsAre("Failed to fetch scenario with status throttled",
                                             "Failed to fetch scenario with status failure",
                                             "Failed to fetch scenario with status no-fetch-yet"));
}

TEST_F(RemoteSettingsFetch, AnErrorDecidesWhateverTheStatus)
{
    // An error wins even over success: its message is the whole report and nothing is activated.
    for (auto status : {RemoteConfigFetchStatus::success, RemoteConfigFetchStatus::failure,
                        RemoteConfigFetchStatus::throttled, RemoteConfigFetchStatus::noFetchYet}) {
        client->answerFetches(status, RemoteConfigError{"The network is down"});
        fetch();
    }
    EXPECT_EQ(client->activateCount(), 0);
    EXPECT_THAT(console.lines(), ::testing::Each(std::string("Failed to fetch scenario: The network is down")));
    // Each also holds for an empty list, so the size confirms one line per fetch.
    EXPECT_EQ(console.lines().size(), 4u);
}

TEST_F(RemoteSettingsFetch, AnActivationErrorIsReportedWithoutListing)
{
    // A failed activation is reported alone; the fetched keys are not listed.
    client->setFetchedValues({{"limit", "7"}});
    client->failActivations(RemoteConfigError{"The store is read-only"});
    fetch();
    EXPECT_THAT(console.lines(), ElementsAre("Failed to activate remote configs: The store is read-only"));
}

TEST_F(RemoteSettingsFetch, AnEmptyCompletionIsAllowed)
{
    // An empty std::function is passed; fetch must not call it, and the success line is still
    // written.
    settings.fetch({});
    EXPECT_THAT(console.lines(), ElementsAre("Activate remote configs successfuly"));
}

TEST(RemoteSettingsShared, AScopedReplacementAnswersForShared)
{
    RemoteSettings replacement(std::make_shared<testing::FakeRemoteConfigClient>());
    {
        // Inside the scope shared() returns the replacement object itself, compared by address.
        RemoteSettings::ScopedShared scoped(replacement);
        EXPECT_EQ(&RemoteSettings::shared(), &replacement);
    }
    // Without a replacement and without a client set by the host, first use is a programming error.
    // The child starts afresh, so an instance made by another test of this program cannot hide it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must abort with a message matching this text.
    EXPECT_DEATH(RemoteSettings::shared(), "before the host set the remote configuration client");
}

}  // namespace
}  // namespace quorvilander
