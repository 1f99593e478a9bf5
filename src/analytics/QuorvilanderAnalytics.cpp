#include "analytics/QuorvilanderAnalytics.h"

#include <atomic>

#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {
// std::atomic<std::shared_ptr> is not in libstdc++ 12; the free atomic functions are.
std::shared_ptr<AnalyticsClient> currentClient;
}

void QuorvilanderAnalytics::setClient(std::shared_ptr<AnalyticsClient> client)
{
    std::atomic_store(&currentClient, std::move(client));
    SettingsManager::setFacialTrackingObserver(
        [](bool on) { logEvent(on ? AnalyticsEvent::faceTrackingOn : AnalyticsEvent::faceTrackingOff); });
}

std::shared_ptr<AnalyticsClient> QuorvilanderAnalytics::client()
{
    return std::atomic_load(&currentClient);
}

void QuorvilanderAnalytics::send(const std::string& name, const std::optional<AnalyticsParameters>& parameters)
{
    SettingsManager& settings = SettingsManager::shared();
    // Read at every call, never cached: a change in the settings applies to the very next event.
    if (!settings.userDefaults.boolForKey(settings.sendUsageDataKey))
        return;
    if (auto target = client())
        target->logEvent(name, parameters);
}

void QuorvilanderAnalytics::logEvent(const std::string& name)
{
    send(name, std::nullopt);
}

void QuorvilanderAnalytics::logNavigationError(const std::optional<std::string>& errorDescription)
{
    send(AnalyticsEvent::navigationError,
         AnalyticsParameters{{AnalyticsEvent::errorParameter, errorDescription.value_or("unknown")}});
}

void QuorvilanderAnalytics::logSliderFontValueSelected(std::int64_t value)
{
    send(AnalyticsEvent::sliderFontValueSelected, AnalyticsParameters{{AnalyticsEvent::valueParameter, value}});
}

void QuorvilanderAnalytics::logFaceRecognitionFontValueSelected(std::int64_t value)
{
    send(AnalyticsEvent::faceRecognitionFontValueSelected,
         AnalyticsParameters{{AnalyticsEvent::valueParameter, value}});
}

}  // namespace quorvilander
