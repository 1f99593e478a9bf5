#include "app/AppDelegate.h"

#include <limits>
#include <string>
#include <utility>

#include "analytics/QuorvilanderAnalytics.h"
#include "browser/FontSizeManager.h"
#include "browser/PageScreens.h"
#include "platform/Console.h"
#include "platform/RemoteConfigClient.h"
#include "remote/ABTestManager.h"
#include "remote/RemoteSettings.h"
#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {
AppDelegate* currentDelegate = nullptr;
}

bool isReviewDue(std::int64_t launchCount)
{
    return launchCount == 2 || launchCount == 10 || launchCount % 100 == 0;
}

AppDelegate::AppDelegate(std::shared_ptr<StoreReview> storeReview)
    : storeReview_(std::move(storeReview))
{
    if (!currentDelegate) {
        currentDelegate = this;
        PageScreens::shared().restrictRotation = [](bool restricted) {
            if (currentDelegate)
                currentDelegate->restrictRotation = restricted;
        };
    }
}

AppDelegate::~AppDelegate()
{
    if (currentDelegate == this) {
        currentDelegate = nullptr;
        PageScreens::shared().restrictRotation = nullptr;
    }
}

AppDelegate* AppDelegate::current()
{
    return currentDelegate;
}

bool AppDelegate::didFinishLaunching()
{
    configureServiceClients();
    holdUsageDataUntilPrivacyNoticeSeen();
    launchCompleted_ = false;
    return true;
}

void AppDelegate::didShowFirstScreen()
{
    if (std::exchange(launchCompleted_, true))
        return;
    countLaunch();
    configureExperiments();
    fetchRemoteSettings();
    requestReviewIfDue();
}

void AppDelegate::configureServiceClients()
{
    // Before any event is raised or any remote parameter read.
    if (auto analytics = QuorvilanderAnalytics::client())
        analytics->configure();
    if (auto remote = sharedRemoteConfigClient())
        remote->configure();
}

void AppDelegate::holdUsageDataUntilPrivacyNoticeSeen()
{
    // Until the tutorial has been seen the user has not read what is sent and how to stop it; the
    // tutorial releases (or drops) what was raised meanwhile once its privacy words are shown.
    SettingsManager& settings = SettingsManager::shared();
    if (!settings.userDefaults.boolForKey(settings.sawTutorialKey))
        QuorvilanderAnalytics::holdUntilPrivacyNoticeSeen();
}

std::optional<std::int64_t> AppDelegate::storedLaunchCount() const
{
    const auto value = SettingsManager::shared().userDefaults.valueForKey(launchCounterKey);
    if (value && std::holds_alternative<std::int64_t>(*value))
        return std::get<std::int64_t>(*value);
    return std::nullopt;
}

void AppDelegate::countLaunch()
{
    auto& store = SettingsManager::shared().userDefaults;
    const auto count = storedLaunchCount();
    if (!count) {
        store.setInteger(launchCounterKey, 1);
        return;
    }
    // A counter at the largest integer stays there rather than overflowing.
    store.setInteger(launchCounterKey, *count == std::numeric_limits<std::int64_t>::max() ? *count : *count + 1);
}

void AppDelegate::configureExperiments()
{
    // Makes the manager, then publishes the experiments declared in `Experiments`.
    ABTestManager::shared().configureExperiments();
}

void AppDelegate::fetchRemoteSettings()
{
    // Nothing waits for the fetch; its completion may run on another thread and only prints.
    RemoteSettings::shared().fetch([] { consolePrint("Fetched remote settings"); });
}

void AppDelegate::requestReviewIfDue()
{
    const auto count = storedLaunchCount();
    if (!count) {
        SettingsManager::shared().userDefaults.setInteger(launchCounterKey, 1);
        return;
    }
    if (isReviewDue(*count)) {
        if (storeReview_)
            storeReview_->requestReview();
        return;
    }
    consolePrint("App run count is : " + std::to_string(*count));
}

void AppDelegate::willTerminate()
{
    auto& settings = SettingsManager::shared();
    settings.saveLastPage();
    settings.userDefaults.setFloat(settings.lastFontOffsetKey,
                                   static_cast<float>(FontSizeManager::shared().currentFontOffset()));
}

InterfaceOrientationMask AppDelegate::supportedInterfaceOrientations() const
{
    return restrictRotation ? InterfaceOrientationMask::portrait : InterfaceOrientationMask::all;
}

}  // namespace quorvilander
