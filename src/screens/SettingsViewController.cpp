/*
 * Runs the settings screen. When the view loads, it reads the stored preferences into the
 * switches. A flipped switch is written back to SettingsManager's store, and row taps go to the
 * History screen, the tutorial, the review page or the developer page. The view reports user
 * actions through callbacks set in the constructor and cleared in the destructor, and headers are
 * answered through the SectionHeaderSource methods. The face-tracking switch can depend on an
 * asynchronous camera permission request whose answer arrives on another thread and is passed to
 * the main queue.
 */
#include "screens/SettingsViewController.h"

#include "BuildConfig.h"
#include "analytics/QuorvilanderAnalytics.h"
#include "browser/FontSizeManager.h"
#include "platform/MainQueue.h"
#include "platform/SoftwareCentre.h"
#include "screens/HistoryViewController.h"
#include "storage/SettingsManager.h"
#include "ui/MainNavigationController.h"
#include "ui/Storyboard.h"
#include "ui/Window.h"
#include "platform/Translation.h"

namespace quorvilander {

// Finds the settings screen only when it is the root of the MainNavigationController that is the
// window's topmost presentation; any other arrangement, or no window, gives null.
std::shared_ptr<SettingsViewController> SettingsViewController::presented()
{
    Window* window = Window::current();
    if (!window || window->presentedViewControllers().empty())
        return nullptr;
    auto container = std::dynamic_pointer_cast<MainNavigationController>(window->presentedViewControllers().back());
    if (!container || container->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<SettingsViewController>(container->viewControllers().front());
}

SettingsViewController::SettingsViewController(std::unique_ptr<SettingsView> view,
                                               std::shared_ptr<CameraAccess> cameraAccess,
                                               std::shared_ptr<UrlOpener> urlOpener)
    : settingsManager(SettingsManager::shared())
    , view_(std::move(view))
    , cameraAccess_(std::move(cameraAccess))
    , urlOpener_(std::move(urlOpener))
{
    // The callbacks capture this without ownership; the destructor clears them so the view cannot
    // call a controller that is gone.
    view_->onSwitchValueChanged = [this](int tag, bool isOn) { switchValueChanged(tag, isOn); };
    view_->onSelectRow = [this](IndexPath indexPath) { didSelectRowAt(indexPath); };
    view_->onPrivacyTapped = [this] { privacyTapped(); };
}

SettingsViewController::~SettingsViewController()
{
    view_->setHeaderSource(nullptr);
    view_->onSwitchValueChanged = nullptr;
    view_->onSelectRow = nullptr;
    view_->onPrivacyTapped = nullptr;
}

void SettingsViewController::viewDidLoad()
{
    view_->registerCellNib(DefaultHeaderTableViewCell::reuseIdentifier);
    view_->setHeaderSource(this);
    configureNavigationBar();
    loadSwitchStates();
}

void SettingsViewController::configureNavigationBar()
{
    navigationItem().title = _(screenTitle.data());
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    navigationItem().leftBarButtonItem = BarButtonItem{
        .title = _(okButtonTitle.data()),
        .style = BarButtonItem::Style::plain,
        .action = [weakSelf] {
            if (auto self = weakSelf.lock())
                static_cast<SettingsViewController&>(*self).dismissModal();
        },
    };
    // A back title that was set is replaced by an empty one; a back title never set stays unset.
    if (navigationItem().backButtonTitle)
        navigationItem().backButtonTitle = std::string();
}

void SettingsViewController::loadSwitchStates()
{
    PreferencesStore& store = settingsManager.userDefaults;
    // setSwitchOn sends no action, so loading neither writes the preferences back nor logs
    // analytics events.
    view_->setSwitchOn(SettingsSwitchTag::reopenLastPage, store.boolForKey(settingsManager.reopenOnLastPageKey), false);
    view_->setSwitchOn(SettingsSwitchTag::keepHistory, store.boolForKey(settingsManager.keepHistoryKey), false);
    view_->setSwitchOn(SettingsSwitchTag::faceTracking, store.boolForKey(settingsManager.enableFacialTrackingKey), false);
    view_->setSwitchOn(SettingsSwitchTag::analytics, store.boolForKey(settingsManager.sendUsageDataKey), false);
}

void SettingsViewController::switchValueChanged(int tag, bool isOn)
{
    PreferencesStore& store = settingsManager.userDefaults;
    // The int tag is cast straight to the enum; a tag outside 0 to 3 matches no case and the flip
    // is ignored.
    switch (static_cast<SettingsSwitchTag>(tag)) {
    case SettingsSwitchTag::reopenLastPage:
        if (isOn) {
            store.setBool(settingsManager.reopenOnLastPageKey, true);
            QuorvilanderAnalytics::logEvent(AnalyticsEvent::reopenLastPageOn);
        } else {
            // Turning it off also forgets the stored last page, before the flag is cleared.
            settingsManager.clearLastPage();
            store.setBool(settingsManager.reopenOnLastPageKey, false);
            QuorvilanderAnalytics::logEvent(AnalyticsEvent::reopenLastPageOff);
        }
        return;
    case SettingsSwitchTag::keepHistory:
        // The history already stored stays.
        store.setBool(settingsManager.keepHistoryKey, isOn);
        QuorvilanderAnalytics::logEvent(isOn ? AnalyticsEvent::keepHistoryOn : AnalyticsEvent::keepHistoryOff);
        return;
    case SettingsSwitchTag::faceTracking:
        requestFaceTracking(isOn);
        return;
    case SettingsSwitchTag::analytics:
        // Consent itself is never reported.
        store.setBool(settingsManager.sendUsageDataKey, isOn);
        if (!isOn)
            QuorvilanderAnalytics::usageDataWithdrawn();
        return;
    }
}

void SettingsViewController::requestFaceTracking(bool on)
{
    if (on) {
        // Without a camera-access object the request is treated as restricted, and only the alert
        // shows.
        switch (cameraAccess_ ? cameraAccess_->authorizationStatus() : CameraAuthorization::restricted) {
        case CameraAuthorization::restricted:
        case CameraAuthorization::denied:
            showCameraAccessAlert();
            break;
        case CameraAuthorization::authorized:
            // Access already granted turns tracking on at once, without asking again.
            settingsManager.setFacialTracking(true);
            break;
        case CameraAuthorization::notDetermined: {
            // The answer holds the screen weakly and never keeps it alive: a screen released on
            // the answering thread would take its widgets with it off the main thread. The
            // preference belongs to the shared settings, which outlive every screen.
            std::weak_ptr<ViewController> weakSelf = weak_from_this();
            SettingsManager* settings = &settingsManager;
            cameraAccess_->requestAccess([weakSelf, settings](bool granted) {
                if (granted) {
                    // The preference is written on the answering thread, and only if the screen
                    // has not been released by then.
                    if (!weakSelf.expired())
                        settings->setFacialTracking(true);
                    // The switch update goes through the main queue, as the view is touched only
                    // from the main thread.
                    mainQueue().async([weakSelf] {
                        if (auto self = weakSelf.lock())
                            static_cast<SettingsViewController&>(*self).view_->setSwitchOn(
                                SettingsSwitchTag::faceTracking, true, true);
                    });
                } else {
                    // A refusal only shows the alert, from the main queue.
                    mainQueue().async([weakSelf] {
                        if (auto self = weakSelf.lock())
                            static_cast<SettingsViewController&>(*self).showCameraAccessAlert();
                    });
                }
            });
            break;
        }
        }
    } else {
        settingsManager.setFacialTracking(false);
    }
    // A refused or pending request leaves the switch off; either way the page returns to its
    // normal text size.
    view_->setSwitchOn(SettingsSwitchTag::faceTracking,
                       settingsManager.userDefaults.boolForKey(settingsManager.enableFacialTrackingKey), true);
    FontSizeManager::shared().setCurrentFontOffset(0);
}

void SettingsViewController::showCameraAccessAlert()
{
    // The event is logged even when no window can show the alert.
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::cameraPermissionWarning);
    Window* window = Window::current();
    if (!window)
        return;
    // The no-camera message is chosen only when a camera-access object reports no camera; without
    // that object the access message shows.
    if (cameraAccess_ && !cameraAccess_->isCameraPresent())
        window->showAlert(_(noCameraAlertTitle.data()), _(noCameraAlertMessage.data()), _(cameraAlertButton.data()));
    else
        window->showAlert(_(cameraAlertTitle.data()), _(cameraAlertMessage.data()), _(cameraAlertButton.data()));
}

void SettingsViewController::didSelectRowAt(IndexPath indexPath)
{
    view_->deselectRow(indexPath, true);
    // Each row is compared with the four fixed index paths; a row matching none of them is only
    // deselected.
    if (indexPath == historyRow) {
        QuorvilanderAnalytics::logEvent(AnalyticsEvent::historyTapped);
        auto history = instantiateFromStoryboard<HistoryViewController>();
        if (!history)
            return;
        // A page that is not a history delegate leaves the delegate empty, so choosing a history
        // row then only closes the screens.
        history->delegate = std::dynamic_pointer_cast<HistoryViewControllerDelegate>(webViewController);
        if (auto container = navigationController())
            container->pushViewController(history, true);
    } else if (indexPath == tutorialRow) {
        QuorvilanderAnalytics::logEvent(AnalyticsEvent::tutorialTapped);
        auto tutorial = instantiateFromStoryboard<TutorialViewController>();
        if (!tutorial)
            return;
        // The tutorial reports its end to this screen, whose tutorialDidFinish closes it.
        tutorial->delegate = std::static_pointer_cast<SettingsViewController>(shared_from_this());
        presentViewController(tutorial, true);
    } else if (indexPath == reviewRow) {
        QuorvilanderAnalytics::logEvent(AnalyticsEvent::reviewTapped);
        openReviewPage();
    } else if (indexPath == developerPageRow) {
        QuorvilanderAnalytics::logEvent(AnalyticsEvent::developerPageTapped);
        open(build::developerPageUrl);
    }
}

void SettingsViewController::openReviewPage()
{
    if (!urlOpener_)
        return;
    // An empty address means no review page can be opened, and an alert says so instead; without
    // an opener nothing happens.
    const std::string address = reviewAddress(*urlOpener_);
    if (!address.empty())
        urlOpener_->open(address);
    else if (Window* window = Window::current())
        window->showAlert(_(noSoftwareCentreTitle), _(noSoftwareCentreMessage), _(cameraAlertButton.data()));
}

void SettingsViewController::privacyTapped()
{
    open(build::privacyPolicyUrl);
}

void SettingsViewController::open(const std::string& address)
{
    // An address the build left empty cannot be opened; the tap does nothing then.
    if (!address.empty() && urlOpener_)
        urlOpener_->open(address);
}

void SettingsViewController::dismissModal()
{
    dismissViewController(true);
}

bool SettingsViewController::viewForHeaderInSection(std::size_t section, DefaultHeaderTableViewCell* header) const
{
    if (!header)
        return false;
    // Section 0 gets the navigation title; every other section gets the app title.
    header->setTitleText(_(section == 0 ? navigationSectionTitle.data() : appSectionTitle.data()));
    return true;
}

double SettingsViewController::heightForHeaderInSection(std::size_t) const
{
    return DefaultHeaderTableViewCell::height;
}

void SettingsViewController::tutorialDidFinish()
{
    // Closes what this screen presented: the tutorial, which lies over it.
    dismissViewController(true);
}

}  // namespace quorvilander
