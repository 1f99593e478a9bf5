#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/QuorvilanderAnalytics.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using testing::RecordedEvent;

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
    QuorvilanderAnalytics::logNavigationError(std::string("Could not connect"));
    QuorvilanderAnalytics::logNavigationError(std::nullopt);
    QuorvilanderAnalytics::logSliderFontValueSelected(3);
    QuorvilanderAnalytics::logFaceRecognitionFontValueSelected(-2);

    EXPECT_THAT(client->events(),
                ::testing::ElementsAre(
                    RecordedEvent{"reload_tpaped", std::nullopt},
                    RecordedEvent{"navigation_error", AnalyticsParameters{{"error", std::string("Could not connect")}}},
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

    store.setBool("SEND_USAGE_DATA", true);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::forwardTapped);
    store.setBool("SEND_USAGE_DATA", false);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::backTapped);
    EXPECT_THAT(client->eventNames(), ::testing::ElementsAre("forward_tapped"));
}

TEST_F(AnalyticsGate, FacialTrackingSetterRaisesTheEventBeforeTheWrite)
{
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
    EXPECT_EQ(watching->seen, (std::vector<std::pair<std::string, bool>>{{"face_tracking_on", false},
                                                                         {"face_tracking_off", true}}));
    EXPECT_FALSE(store.boolForKey("ENABLE_FACIAL_TRACKING"));

    store.setBool("SEND_USAGE_DATA", false);
    settings.setFacialTracking(true);
    EXPECT_EQ(watching->seen.size(), 2u);
    EXPECT_TRUE(store.boolForKey("ENABLE_FACIAL_TRACKING"));
}

}  // namespace
}  // namespace quorvilander
