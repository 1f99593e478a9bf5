/*
 * Tests how ABTests publishes the list of configured experiments and how it reads their variants.
 * The fixture installs a recording analytics client and shared settings over an in-memory store.
 * configure() is expected to print the ids, joined by and wrapped in "|", to the console and, with
 * usage consent, to set the "participating_tests" user property without raising any event. An id
 * list longer than 36 characters aborts the process before anything is published. Variants come
 * from the shared RemoteSettings' activated values, and fall back to the experiment's default when
 * the value is empty or does not parse as its Value type.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "analytics/QuorvilanderAnalytics.h"
#include "remote/ABTestManager.h"
#include "remote/ABTests.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using Property = std::pair<std::string, std::string>;

// Declares key, id and default as std::string_view, while StartPage uses const char*, so the
// static assertion below accepts both spellings; the default is the library's
// Variants::defaultVariant.
struct ButtonColour {
    static constexpr std::string_view key = "button_colour_experiment";
    static constexpr std::string_view id = "1";
    using Value = std::string;
    static constexpr std::string_view defaultValue = Variants::defaultVariant;
};

struct StartPage {
    static constexpr const char* key = "start_page_experiment";
    static constexpr const char* id = "2";
    using Value = std::string;
    static constexpr const char* defaultValue = "variant_b";
};

// The Value is an integer, so variant<PanelHeight>() has to parse the remote string: "96" gives
// 96, while "tall" falls back to 120.
struct PanelHeight {
    static constexpr std::string_view key = "panel_height_experiment";
    static constexpr std::string_view id = "3";
    using Value = std::int64_t;
    static constexpr std::int64_t defaultValue = 120;
};

// "|" + 34 characters + "|" is exactly the longest value the analytics service keeps.
struct LongestId {
    static constexpr std::string_view key = "longest";
    static constexpr std::string_view id = "abcdefghijklmnopqrstuvwxyz01234567";
};

// One character more than fits.
struct TooLongId {
    static constexpr std::string_view key = "too_long";
    // Thirty-five characters, so with the two bars the list comes to 37; the death test below
    // expects this to abort.
    static constexpr std::string_view id = "abcdefghijklmnopqrstuvwxyz012345678";
};

// These are compile-time checks. LongestId has no Value and no defaultValue, so it passes
// ABExperimentID but fails ABExperiment, and configure() still accepts it in an ExperimentList.
static_assert(ABExperiment<ButtonColour> && ABExperiment<StartPage> && ABExperiment<PanelHeight>);
static_assert(ABExperimentID<LongestId> && !ABExperiment<LongestId>);

// Members are initialised in declaration order, so the store exists before settings, and settings
// exists before it is made shared. The constructor body runs after all members, including
// analytics, so setClient gets a live client. The destructor clears the client so the static
// analytics state does not carry over into the next test.
class ABTestsFixture : public ::testing::Test {
protected:
    ABTestsFixture() { QuorvilanderAnalytics::setClient(analytics); }
    ~ABTestsFixture() override { QuorvilanderAnalytics::setClient(nullptr); }

    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    std::shared_ptr<testing::RecordingAnalyticsClient> analytics =
        std::make_shared<testing::RecordingAnalyticsClient>();
    testing::RecordingConsole console;
};

// name labels the generated test through the lambda at the instantiation; expected is the same
// string both on the console and as the property value.
struct ParticipationCase {
    const char* name;
    std::function<void()> configure;
    std::string expected;
};

class ParticipatingTests : public ABTestsFixture, public ::testing::WithParamInterface<ParticipationCase> {};

TEST_P(ParticipatingTests, ArePublishedInListOrder)
{
    // The case's configuration runs inside the body, after the fixture has set up consent and the
    // client it depends on.
    GetParam().configure();
    EXPECT_THAT(console.lines(), ElementsAre("Compatible experiments: " + GetParam().expected));
    EXPECT_THAT(analytics->userProperties(), ElementsAre(Property{"participating_tests", GetParam().expected}));
    // Publishing sets a user property but logs no event.
    EXPECT_TRUE(analytics->events().empty());
}

// An empty list still prints a pair of bars, "|". The last case configures the app's own
// ABTestManager list and expects "|", the same output as an empty list.
INSTANTIATE_TEST_SUITE_P(
    Lists, ParticipatingTests,
    ::testing::Values(
        ParticipationCase{"None", [] { ABTests::shared().configure(ExperimentList<>{}); }, "|"},
        ParticipationCase{"One", [] { ABTests::shared().configure(ExperimentList<ButtonColour>{}); }, "|1|"},
        ParticipationCase{"TwoInOrder",
                          [] { ABTests::shared().configure(ExperimentList<ButtonColour, StartPage>{}); }, "|1|2|"},
        ParticipationCase{"TwoReversed",
                          [] { ABTests::shared().configure(ExperimentList<StartPage, ButtonColour>{}); }, "|2|1|"},
        ParticipationCase{"ExactlyThirtySix", [] { ABTests::shared().configure(ExperimentList<LongestId>{}); },
                          "|abcdefghijklmnopqrstuvwxyz01234567|"},
        ParticipationCase{"TheAppsDeclaredExperiments", [] { ABTestManager::shared().configureExperiments(); }, "|"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ABTestsFixture, WithoutUsageConsentNothingIsPublished)
{
    store.setBool("SEND_USAGE_DATA", false);
    ABTests::shared().configure(ExperimentList<ButtonColour>{});
    // Without consent the console line is still printed; only the user property is withheld.
    EXPECT_THAT(console.lines(), ElementsAre("Compatible experiments: |1|"));
    EXPECT_TRUE(analytics->userProperties().empty());
}

TEST_F(ABTestsFixture, MoreThanThirtySixCharactersStopThePublishingNothing)
{
    // The threadsafe death-test style runs the statement in a freshly started child process
    // instead of in a plain fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Publishing would end the child cleanly, which the expectation of an abort would catch.
    struct ExitOnPublish final : AnalyticsClient {
        void configure() override {}
        void logEvent(const std::string&, const std::optional<AnalyticsParameters>&) override {}
        void setUserProperty(const std::string&, const std::string&) override { std::_Exit(0); }
    };
    // The client is swapped inside the child, so the abort and the _Exit both stay out of the test
    // process. The child must die by SIGABRT and print the length message.
    EXPECT_EXIT(
        {
            QuorvilanderAnalytics::setClient(std::make_shared<ExitOnPublish>());
            ABTests::shared().configure(ExperimentList<TooLongId>{});
        },
        ::testing::KilledBySignal(SIGABRT), "Experiment keys can't have more than 36 characters");
}

// This fixture has no analytics. It shares a RemoteSettings built on a fake remote-config client,
// and ABTests::shared().variant reads the activated values from it.
class ExperimentVariants : public ::testing::Test {
protected:
    std::shared_ptr<testing::FakeRemoteConfigClient> client = std::make_shared<testing::FakeRemoteConfigClient>();
    RemoteSettings remoteSettings{client};
    RemoteSettings::ScopedShared sharedRemoteSettings{remoteSettings};
};

TEST_F(ExperimentVariants, ComeFromTheActivatedValuesOrTheDefault)
{
    // With no activated values, each experiment returns its own default.
    EXPECT_EQ(ABTests::shared().variant<ButtonColour>(), Variants::defaultVariant);
    EXPECT_EQ(ABTests::shared().variant<StartPage>(), "variant_b");
    EXPECT_EQ(ABTests::shared().variant<PanelHeight>(), 120);

    client->setActiveValue("button_colour_experiment", "variant_a");
    // An empty activated string counts as absent, so StartPage keeps "variant_b".
    client->setActiveValue("start_page_experiment", "");
    client->setActiveValue("panel_height_experiment", "96");
    EXPECT_EQ(ABTests::shared().variant<ButtonColour>(), Variants::variantA);
    EXPECT_EQ(ABTests::shared().variant<StartPage>(), "variant_b");
    EXPECT_EQ(ABTests::shared().variant<PanelHeight>(), 96);

    // A value that does not parse as int64 yields the default instead of an error.
    client->setActiveValue("panel_height_experiment", "tall");
    EXPECT_EQ(ABTests::shared().variant<PanelHeight>(), 120);
}

}  // namespace
}  // namespace quorvilander
