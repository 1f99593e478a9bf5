/*
 * Tests the usage-data gate in QuorvilanderAnalytics, through which every event and user property
 * passes before reaching the installed client. The gate reads SEND_USAGE_DATA from the shared
 * settings on each call, so a change applies from the next event on. The latest value of a
 * property set while consent is off is kept and delivered once consent is back.
 * holdUntilPrivacyNoticeSeen() keeps events, up to maximumHeldEvents, until privacyNoticeSeen(),
 * which sends them only if consent is on both when they were raised and at release. The last test
 * checks that SettingsManager's facial-tracking setter raises its event before writing the value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/QuorvilanderAnalytics.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using testing::RecordedEvent;

// SetUp installs the recording client and TearDown clears it. The first test sends events without
// setting SEND_USAGE_DATA, so an empty store counts as consent on.
class AnalyticsGate : public ::testing::Test {
protected:
    void SetUp() override { QuorvilanderAnalytics::setClient(client); }
    void TearDown() override { QuorvilanderAnalytics::setClient(nullptr); }

    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    std::shared_ptr<testing::RecordingAnalyticsClient> client = std::make_shared<testing::RecordingAnalyticsClient>();
};

TEST_F(AnalyticsGate, ConsentOnSendsTheCatalogueForm)
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::reloadTapped);
    // A navigation error is sent as one string, "domain code: message".
    QuorvilanderAnalytics::logNavigationError(NavigationError{"g-io-error-quark", 39, "The connection was refused"});
    // A missing error is sent as "unknown".
    QuorvilanderAnalytics::logNavigationError(std::nullopt);
    QuorvilanderAnalytics::logSliderFontValueSelected(3);
    // Negative font values pass through unchanged as int64 parameters.
    QuorvilanderAnalytics::logFaceRecognitionFontValueSelected(-2);

    EXPECT_THAT(client->events(),
                ::testing::ElementsAre(
                    RecordedEvent{"reload_tpaped", std::nullopt},
                    RecordedEvent{"navigation_error", AnalyticsParameters{{"error", std::string("g-io-error-quark 39: The connection was refused")}}},
                    RecordedEvent{"navigation_error", AnalyticsParameters{{"error", std::string("unknown")}}},
                    RecordedEvent{"slider_font_value_selected", AnalyticsParameters{{"value", std::int64_t{3}}}},
                    RecordedEvent{"face_recognition_font_value_selected",
                                  AnalyticsParameters{{"value", std::int64_t{-2}}}}));
}

TEST_F(AnalyticsGate, ConsentOffDropsEverythingAndAChangeAppliesToTheNextEvent)
{
    store.setBool("SEND_USAGE_DATA", false);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::backTapped);
    QuorvilanderAnalytics::logNavigationError(std::nullopt);
    QuorvilanderAnalytics::logSliderFontValueSelected(1);
    QuorvilanderAnalytics::logFaceRecognitionFontValueSelected(1);
    EXPECT_TRUE(client->events().empty());

    // Exactly one event falls between switching on and switching off, which shows the flag is read
    // at each call rather than cached.
    store.setBool("SEND_USAGE_DATA", true);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::forwardTapped);
    store.setBool("SEND_USAGE_DATA", false);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::backTapped);
    EXPECT_THAT(client->eventNames(), ::testing::ElementsAre("forward_tapped"));
}

TEST_F(AnalyticsGate, AUserPropertyWaitsForConsentAndGoesBeforeTheNextEvent)
{
    store.setBool("SEND_USAGE_DATA", false);
    QuorvilanderAnalytics::setUserProperty("participating_tests", "|1|");
    // Two values for the same property while consent is off: only the second one, "|1|2|", reaches
    // the client later.
    QuorvilanderAnalytics::setUserProperty("participating_tests", "|1|2|");
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::newTab);
    EXPECT_TRUE(client->userProperties().empty()) << "nothing at all reaches the client without consent";
    EXPECT_TRUE(client->events().empty());

    store.setBool("SEND_USAGE_DATA", true);
    // The first event after consent returns also delivers the property that was waiting.
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::closedTab);
    EXPECT_THAT(client->userProperties(), ::testing::ElementsAre(std::pair<std::string, std::string>{"participating_tests", "|1|2|"}));
    EXPECT_THAT(client->eventNames(), ::testing::ElementsAre("closed_tab"));

    // With consent a property goes at once, and only once.
    QuorvilanderAnalytics::setUserProperty("participating_tests", "|3|");
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::newTab);
    // Two properties: the earlier waiting one plus "|3|". The event at the next line does not send
    // "|3|" again.
    EXPECT_EQ(client->userProperties().size(), 2u);
}

struct HoldCase {
    const char* name;
    // Whether usage data is allowed when the events are raised and when the privacy words show.
    bool allowedWhileHeld;
    // With allowedWhileHeld, these two flags give the cases in the table below.
    bool allowedAtRelease;
    std::vector<std::string> expectedEvents;
    std::size_t expectedProperties;
};

void PrintTo(const HoldCase& given, std::ostream* out) { *out << given.name; }

class AnalyticsHold : public AnalyticsGate, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(AnalyticsHold, SendsWhatWasHeldOnlyOnceThePrivacyWordsWereSeenWithConsent)
{
    // The hold has to start before the consent is set and before anything is raised, so that
    // everything below is queued.
    QuorvilanderAnalytics::holdUntilPrivacyNoticeSeen();
    store.setBool("SEND_USAGE_DATA", GetParam().allowedWhileHeld);
    QuorvilanderAnalytics::setUserProperty("participating_tests", "|");
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::startedTutorial);
    QuorvilanderAnalytics::logSliderFontValueSelected(2);
    EXPECT_TRUE(client->events().empty());
    EXPECT_TRUE(client->userProperties().empty());

    store.setBool("SEND_USAGE_DATA", GetParam().allowedAtRelease);
    // Releasing ends the hold in every case, as the next line checks.
    QuorvilanderAnalytics::privacyNoticeSeen();
    EXPECT_FALSE(QuorvilanderAnalytics::isHolding());
    EXPECT_EQ(client->eventNames(), GetParam().expectedEvents);
    EXPECT_EQ(client->userProperties().size(), GetParam().expectedProperties);

    // Seen once is seen: a second notice sends nothing twice.
    QuorvilanderAnalytics::privacyNoticeSeen();
    EXPECT_EQ(client->eventNames(), GetParam().expectedEvents);
}

// An event is sent only if consent was on both when it was raised and at release. The property is
// sent at release whenever consent is on then, even if consent was off when it was set, so
// OffWhenRaised sends the property but no events.
INSTANTIATE_TEST_SUITE_P(
    Consent, AnalyticsHold,
    ::testing::Values(
        HoldCase{"AllowedThroughout", true, true, {"started_tutorial", "slider_font_value_selected"}, 1},
        HoldCase{"TurnedOffBeforeThePrivacyWords", true, false, {}, 0},
        HoldCase{"OffWhenRaised", false, true, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten events more than the limit are raised and only maximumHeldEvents arrive; which ones are kept
// is not checked.
TEST_F(AnalyticsGate, AHoldKeepsABoundedNumberOfEvents)
{
    QuorvilanderAnalytics::holdUntilPrivacyNoticeSeen();
    for (std::size_t i = 0; i < QuorvilanderAnalytics::maximumHeldEvents + 10; ++i)
        QuorvilanderAnalytics::logEvent(AnalyticsEvent::reloadTapped);
    QuorvilanderAnalytics::privacyNoticeSeen();
    EXPECT_EQ(client->events().size(), QuorvilanderAnalytics::maximumHeldEvents);
}

TEST_F(AnalyticsGate, FacialTrackingSetterRaisesTheEventBeforeTheWrite)
{
    // For each event, records the stored facial-tracking flag at that moment, so the pair shows
    // whether the setter wrote before or after raising the event.
    struct WatchingClient final : AnalyticsClient {
        PreferencesStore* store = nullptr;
        std::vector<std::pair<std::string, bool>> seen;
        void configure() override {}
        void logEvent(const std::string& name, const std::optional<AnalyticsParameters>&) override
        {
            seen.emplace_back(name, store->boolForKey("ENABLE_FACIAL_TRACKING"));
        }
        void setUserProperty(const std::string&, const std::string&) override {}
    };
    auto watching = std::make_shared<WatchingClient>();
    watching->store = &store;
    QuorvilanderAnalytics::setClient(watching);

    settings.setFacialTracking(true);
    settings.setFacialTracking(false);
    // "face_tracking_on" saw false and "face_tracking_off" saw true, so each event saw the value
    // from before its own write.
    EXPECT_EQ(watching->seen, (std::vector<std::pair<std::string, bool>>{{"face_tracking_on", false},
                                                                         {"face_tracking_off", true}}));
    EXPECT_FALSE(store.boolForKey("ENABLE_FACIAL_TRACKING"));

    // With consent off the event is dropped, but the setting is still written.
    store.setBool("SEND_USAGE_DATA", false);
    settings.setFacialTracking(true);
    EXPECT_EQ(watching->seen.size(), 2u);
    EXPECT_TRUE(store.boolForKey("ENABLE_FACIAL_TRACKING"));
}

}  // namespace
}  // namespace quorvilander
