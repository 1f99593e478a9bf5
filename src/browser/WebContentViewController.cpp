#include "browser/WebContentViewController.h"

#include "analytics/QuorvilanderAnalytics.h"
#include "browser/AddressResolver.h"
#include "browser/FontSizeManager.h"
#include "browser/NavigationManager.h"
#include "browser/PageScreens.h"
#include "browser/UrlParsing.h"
#include "facetracking/CameraGestureRecognizer.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "ui/MainNavigationController.h"
#include "ui/Storyboard.h"
#include "ui/Window.h"
#include "platform/Translation.h"

namespace quorvilander {
namespace {

// Stops several observations as one.
class ObservationGroup final : public Observation {
public:
    ObservationGroup(std::unique_ptr<Observation> first, std::unique_ptr<Observation> second)
        : first_(std::move(first))
        , second_(std::move(second))
    {
    }
    void invalidate() override
    {
        if (first_)
            first_->invalidate();
        if (second_)
            second_->invalidate();
    }

private:
    std::unique_ptr<Observation> first_;
    std::unique_ptr<Observation> second_;
};

double secondsSinceHistoryReferenceDate(std::chrono::system_clock::time_point time)
{
    const std::chrono::duration<double> sinceUnixEpoch = time.time_since_epoch();
    return sinceUnixEpoch.count() - historyReferenceDateUnixSeconds;
}

}  // namespace

WebContentViewController::WebContentViewController(std::shared_ptr<PageWebView> webView,
                                                   std::shared_ptr<const ResourceBundle> resources)
    : cameraGestureRecognizer(CameraGestureRecognizer::shared())
    , recognitionONImage(std::string(recognitionONImageName))
    , recognitionOFFImage(std::string(recognitionOFFImageName))
    , fontOptionsDefaultImage(std::string(fontOptionsDefaultImageName))
    , contentWebView(std::move(webView))
    , searchHost(defaultSearchHost())
    , resources_(std::move(resources))
{
}

WebContentViewController::~WebContentViewController()
{
    if (observation)
        observation->invalidate();
}

std::shared_ptr<WebContentViewController> WebContentViewController::sharedSelf()
{
    return std::static_pointer_cast<WebContentViewController>(shared_from_this());
}

void WebContentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    NavigationManager::shared().registerTab(sharedSelf());
    setupWebView();
    // The overlay's tap and the address field's editing reach this page through its view, which
    // forwards them from the moment it was made.
    contentWebView->setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate>(sharedSelf()));
    view_->fontOptionsView().delegate = std::weak_ptr<FontOptionsViewDelegate>(sharedSelf());
    view_->faceTrackingView().delegate = std::weak_ptr<FaceTrackingViewDelegate>(sharedSelf());
    selectFaceTrackingSegment();
    updateModalScreenButtons();
}

void WebContentViewController::setupWebView()
{
    view_->embedWebView(*contentWebView);
    contentWebView->setAllowsBackForwardNavigationGestures(true);
    // The load goes first: it starts the engine's page process, which everything after it runs
    // beside. The text size follows at once; the load's own progress applies it again.
    loadFirstPage();
    FontSizeManager::shared().setWebView(contentWebView);
}

void WebContentViewController::loadFirstPage()
{
    SettingsManager& settings = SettingsManager::shared();
    if (!isNewTab && settings.userDefaults.boolForKey(settings.reopenOnLastPageKey)) {
        if (auto lastPage = settings.lastPage()) {
            loadAddress(lastPage->url);
            return;
        }
    }
    if (auto startPage = resources_->urlForResource("defaultPage", "html"))
        loadAddress(*startPage);
}

std::optional<std::string> WebContentViewController::addressToLoad(std::string_view text) const
{
    return parseUrl(resolveAddress(text, searchHost));
}

void WebContentViewController::loadAddress(std::string_view text)
{
    const auto url = addressToLoad(text);
    if (!url) {
        // Told, never dropped in silence.
        showErrorAlert();
        return;
    }
    load(*url);
}

void WebContentViewController::load(const std::string& url)
{
    restorePage();
    restoring_ = Restoring::no;
    contentWebView->load(UrlRequest{url, UrlRequest::CachePolicy::useProtocolCachePolicy, requestTimeout});
}

std::string WebContentViewController::shownAddress() const
{
    const auto url = contentWebView->url();
    if (!url)
        return {};
    if (const auto startPage = resources_->urlForResource("defaultPage", "html"); startPage && *url == *startPage)
        return {};
    return *url;
}

// The field shows the page's address whenever the user is not editing it; what the user typed
// stays only while they are.
void WebContentViewController::showShownAddress()
{
    if (!isEditingAddress_)
        view_->setUrlText(shownAddress());
}

NavigationActionPolicy WebContentViewController::decidePolicyForNavigationAction(const NavigationAction&,
                                                                                 WebpagePreferences& preferences)
{
    preferences.preferredContentMode = ContentMode::mobile;
    return NavigationActionPolicy::allow;
}

NavigationResponsePolicy WebContentViewController::decidePolicyForNavigationResponse(const NavigationResponse& response)
{
    constexpr int firstErrorStatus = 400;
    if (response.isForMainFrame && response.httpStatusCode && *response.httpStatusCode >= firstErrorStatus)
        return NavigationResponsePolicy::cancel;
    return NavigationResponsePolicy::allow;
}

void WebContentViewController::didCommitNavigation()
{
    restoring_ = restoring_ == Restoring::awaitingCommit ? Restoring::committed : Restoring::no;
    showShownAddress();
    if (observation)
        observation->invalidate();
    view_->setProgressHidden(false);
    view_->setProgress(0);
    observeLoad();
    view_->setForwardEnabled(contentWebView->canGoForward());
    view_->setBackEnabled(contentWebView->canGoBack());
}

void WebContentViewController::observeLoad()
{
    lastProgress_ = 0;
    std::weak_ptr<WebContentViewController> weakSelf = sharedSelf();
    auto progress = contentWebView->observeEstimatedProgress([weakSelf](const ProgressChange& change) {
        if (auto self = weakSelf.lock())
            self->progressChanged(change);
    });
    auto title = contentWebView->observeTitle([weakSelf] {
        if (auto self = weakSelf.lock())
            self->titleChanged();
    });
    observation = std::make_unique<ObservationGroup>(std::move(progress), std::move(title));
}

void WebContentViewController::progressChanged(const ProgressChange& change)
{
    if (!change.newValue)
        return;
    lastProgress_ = *change.newValue;
    view_->setProgress(*change.newValue);
    FontSizeManager::shared().applyFontSize();
    if (*change.newValue > titleProgressThreshold)
        updateTitle();
}

// The engine may report a page's title after the load has reached full progress; a title that
// arrives once the load is past the threshold is handled as a progress change would be, so the
// tab's title and the history record still get it.
void WebContentViewController::titleChanged()
{
    if (lastProgress_ > titleProgressThreshold)
        updateTitle();
}

void WebContentViewController::updateTitle()
{
    const auto title = contentWebView->title();
    if (!title)
        return;
    const auto url = contentWebView->url();
    if (!url)
        return;
    HistoryObject record{*title, *url, secondsSinceHistoryReferenceDate(clock->now())};
    std::string displayed = url->starts_with(localFilePrefix) ? std::string(appTitle) : *title;
    if (displayed.empty())
        displayed = _(untitledTabTitle.data());
    setCurrentTitle(std::move(displayed));
    if (restoring_ == Restoring::no)
        SettingsManager::shared().addHistoryObject(record);
}

void WebContentViewController::setCurrentTitle(std::string title)
{
    if (currentTitle == title)
        return;
    currentTitle = title;
    setTitle(std::move(title));
}

void WebContentViewController::didFinishNavigation()
{
    FontSizeManager::shared().applyFontSize();
    // The new page's text decides the lowest step the slider offers.
    FontSizeManager::shared().measurePageText();
    view_->setProgressHidden(true);
}

void WebContentViewController::didFailProvisionalNavigation(const std::optional<NavigationError>& error)
{
    if (restoring_ == Restoring::awaitingCommit)
        restoring_ = Restoring::no;
    // The field drops the address that failed for the one still shown.
    showShownAddress();
    showNavigationError(error);
}

void WebContentViewController::didFailNavigation(const std::optional<NavigationError>& error)
{
    view_->setProgressHidden(true);
    showShownAddress();
    showNavigationError(error);
}

void WebContentViewController::showNavigationError(const std::optional<NavigationError>& error)
{
    QuorvilanderAnalytics::logNavigationError(error);
    showErrorAlert();
}

void WebContentViewController::showErrorAlert()
{
    if (Window* window = Window::current())
        window->showAlert(_(errorAlertTitle.data()), _(errorAlertMessage.data()), _(errorAlertButton.data()));
}

void WebContentViewController::backButtonTapped()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::backTapped);
    restorePage();
    contentWebView->goBack();
}

void WebContentViewController::forwardButtonTapped()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::forwardTapped);
    restorePage();
    contentWebView->goForward();
}

void WebContentViewController::reloadTapped()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::reloadTapped);
    // An unloaded page is loaded again by restoring it.
    if (contentWebView->isUnloaded()) {
        restorePage();
        return;
    }
    contentWebView->reload();
}

void WebContentViewController::configsTapped()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::settingsTapped);
    const auto& makeSettings = PageScreens::shared().makeSettings;
    if (!makeSettings)
        return;
    auto settings = makeSettings(sharedSelf());
    if (!settings)
        return;
    presentViewController(MainNavigationController::create(std::move(settings)), true);
}

void WebContentViewController::tabsTapped()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::tabsTapped);
    takeSnapshot();
    const auto& makeTabSwitcher = PageScreens::shared().makeTabSwitcher;
    if (!makeTabSwitcher)
        return;
    auto tabs = makeTabSwitcher();
    if (!tabs)
        return;
    presentViewController(MainNavigationController::create(std::move(tabs)), true);
}

void WebContentViewController::takeSnapshot()
{
    // A container that cannot be drawn now (not on screen yet) keeps the last good picture.
    if (auto snapshot = view_->snapshotWebViewContainer())
        cachedSnapshot = std::move(snapshot);
}

void WebContentViewController::updateModalScreenButtons()
{
    view_->setSettingsButtonEnabled(static_cast<bool>(PageScreens::shared().makeSettings));
    view_->setTabsButtonEnabled(static_cast<bool>(PageScreens::shared().makeTabSwitcher));
}

void WebContentViewController::textFieldDidBeginEditing()
{
    // The field gets the keyboard back (its window was in the background): the user is still
    // editing, and their text and selection stay as they are.
    if (isEditingAddress_)
        return;
    isEditingAddress_ = true;
    showLockedScreen();
    view_->selectAllUrlText();
}

bool WebContentViewController::textFieldShouldReturn()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::goTapped);
    // An empty field is still a text: it loads the search with an empty query.
    const auto url = addressToLoad(view_->urlText());
    if (!url) {
        // The text stays in the field, still being edited, for the user to correct.
        showErrorAlert();
        return true;
    }
    isEditingAddress_ = false;
    view_->endEditing();
    hideLockedScreen();
    // The field keeps the typed text while it loads; the commit or the failure replaces it.
    load(*url);
    return true;
}

void WebContentViewController::lockedScreenTapped()
{
    isEditingAddress_ = false;
    view_->endEditing();
    hideLockedScreen();
    showShownAddress();
}

void WebContentViewController::textFieldDidEndEditing()
{
    if (!isEditingAddress_)
        return;
    isEditingAddress_ = false;
    hideLockedScreen();
    showShownAddress();
}

void WebContentViewController::showLockedScreen()
{
    view_->bringLockedScreenToFront();
}

void WebContentViewController::hideLockedScreen()
{
    view_->sendLockedScreenToBack();
}

void WebContentViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    isOnScreen_ = true;
    restorePage();
    NavigationManager::shared().tabShown(*this);
    if (const auto& restrictRotation = PageScreens::shared().restrictRotation)
        restrictRotation(false);
    // The text size follows the page on screen: the slider and the face tracker change this tab,
    // and the slider offers the steps that change its text.
    FontSizeManager::shared().onLowestFontOffsetChanged = [weak = std::weak_ptr<WebContentViewController>(sharedSelf())] {
        if (auto self = weak.lock())
            self->view_->fontOptionsView().showCurrentFontOffset(SliderAnimation::none);
    };
    FontSizeManager::shared().setWebView(contentWebView);
    updateModalScreenButtons();
    startFaceTracking();
}

void WebContentViewController::viewWillDisappear()
{
    ViewController::viewWillDisappear();
    // The tab's card shows this picture, also once the page is unloaded.
    if (!contentWebView->isUnloaded())
        takeSnapshot();
    isOnScreen_ = false;
    NavigationManager::shared().tabHidden(*this);
    // Linux has no per-app interface orientation to turn back to portrait; the delegate's answer
    // changes for hosts that ask it.
    if (const auto& restrictRotation = PageScreens::shared().restrictRotation)
        restrictRotation(true);
    stopFaceTrackingAndHidePanels();
}

void WebContentViewController::unloadPage(const FilledForm& kept)
{
    if (isOnScreen_ || contentWebView->isUnloaded())
        return;
    view_->removeWebView();
    contentWebView->unload(kept);
}

void WebContentViewController::restorePage()
{
    if (!contentWebView->isUnloaded())
        return;
    restoring_ = Restoring::awaitingCommit;
    contentWebView->restore();
    view_->embedWebView(*contentWebView);
}

void WebContentViewController::didSelectHistoryURL(const std::string& url)
{
    loadAddress(url);
}

void WebContentViewController::openAddress(const std::string& text)
{
    loadAddress(text);
}

}  // namespace quorvilander
