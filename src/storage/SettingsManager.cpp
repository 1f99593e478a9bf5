#include "storage/SettingsManager.h"

#include <atomic>

#include "analytics/QuorvilanderAnalytics.h"

namespace quorvilander {



SettingsManager& SettingsManager::shared()
{
    if (SettingsManager* instance = SharedReplacement<SettingsManager>::current())
        return *instance;
    // A function-local static is initialised exactly once, also under concurrent first use.
    static SettingsManager instance(standardPreferences());
    return instance;
}

SettingsManager::SettingsManager(PreferencesStore& store)
    : userDefaults(store)
{
    userDefaults.registerDefaults({
        {historyKey, std::string()},
        {keepHistoryKey, true},
        {reopenOnLastPageKey, true},
        {enableFacialTrackingKey, false},
        {sendUsageDataKey, true},
        {lastPageKey, std::string()},
        {lastFontOffsetKey, std::int64_t{0}},
        {sawTutorialKey, false},
        {bigFontNearKey, false},
    });
}

void SettingsManager::setFacialTracking(bool on)
{
    QuorvilanderAnalytics::logEvent(on ? AnalyticsEvent::faceTrackingOn : AnalyticsEvent::faceTrackingOff);
    userDefaults.setBool(enableFacialTrackingKey, on);
}

}  // namespace quorvilander
