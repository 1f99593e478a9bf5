/*
 * Gives out the shared manager and registers the app's defaults on a manager's store. It routes
 * two writes past listeners: the facial-tracking write goes through one program-wide observer
 * before the value is stored, and the reader-font write notifies an observer list after it.
 */
#include "storage/SettingsManager.h"

#include <atomic>

namespace quorvilander {

SettingsManager& SettingsManager::shared()
{
    // A replacement set through `ScopedShared` wins. The static below is made only when `shared()`
    // is called without one.
    if (SettingsManager* instance = SharedReplacement<SettingsManager>::current())
        return *instance;
    // A function-local static is initialised exactly once, also under concurrent first use.
    static SettingsManager instance(standardPreferences());
    return instance;
}

SettingsManager::SettingsManager(PreferencesStore& store)
    : userDefaults(store)
{
    // These values go into the store's in-memory defaults layer, registered again by each manager
    // constructed. `keepHistoryKey` being true means visits are recorded until the user turns it
    // off.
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
        {readerFontKey, std::string("sans")},
    });
}

namespace {
std::function<void(bool)>& facialTrackingObserver()
{
    // A single observer for the whole program. Each call to `setFacialTrackingObserver` replaces
    // the earlier one, whichever instance calls it.
    static std::function<void(bool)> observer;
    return observer;
}
}  // namespace

void SettingsManager::setFacialTrackingObserver(std::function<void(bool on)> observer)
{
    facialTrackingObserver() = std::move(observer);
}

void SettingsManager::setFacialTracking(bool on)
{
    // An empty function is skipped, so without an observer only the preference is written.
    if (const auto& observer = facialTrackingObserver())
        observer(on);
    userDefaults.setBool(enableFacialTrackingKey, on);
}

void SettingsManager::setReaderFont(std::string_view name)
{
    userDefaults.setString(readerFontKey, name);
    // Notifies after the write, so a handler that reads `readerFontKey` gets the new name.
    readerFontObservers_.notify();
}

std::unique_ptr<Observation> SettingsManager::observeReaderFont(std::function<void()> handler)
{
    return readerFontObservers_.add(std::move(handler));
}

}  // namespace quorvilander
