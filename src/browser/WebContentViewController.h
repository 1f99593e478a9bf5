#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "browser/FontOptionsView.h"
#include "browser/HistoryViewControllerDelegate.h"
#include "browser/WebContentView.h"
#include "facetracking/CameraGestureRecognizerDelegate.h"
#include "facetracking/FaceTrackingView.h"
#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/PageWebView.h"
#include "platform/ResourceBundle.h"
#include "ui/AddressOpening.h"
#include "ui/TransitionOptions.h"
#include "ui/ViewController.h"
#include "platform/Translation.h"

namespace quorvilander {

class CameraGestureRecognizer;

// The constant of a layout constraint the page animates.
struct LayoutConstraint {
    double constant = 0;
};

// The browser page, one per open tab: its web view, the address field, back, forward and reload,
// the progress bar, the settings and tab switcher buttons, and the text-size and face tracking
// panels. It loads what the user types, keeps the field, the progress bar and the buttons in step
// with the web view, records visited pages in the history, keeps a title and a snapshot for the
// tab switcher, reports load failures, and applies the text size chosen with the slider or by the
// face distance recognizer. Its screen title (the window's title) is the tab's title. Main thread
// only.
class WebContentViewController final : public ViewController,
                                       public AddressOpening,
                                       public HistoryViewControllerDelegate,
                                       public WebViewNavigationDelegate,
                                       public FontOptionsViewDelegate,
                                       public FaceTrackingViewDelegate,
                                       public CameraGestureRecognizerDelegate {
public:
    // Limit from the start of a load to its commit.
    static constexpr std::chrono::seconds requestTimeout{60};
    // Above this load progress the page has a title worth recording.
    static constexpr double titleProgressThreshold = 0.5;
    // Every animation of the page.
    static constexpr double animationDuration = 0.2;
    static constexpr TransitionOptions::Curve animationCurve = TransitionOptions::Curve::easeIn;
    // Top constraint constants of the bottom panels.
    static constexpr double panelHiddenConstant = 0;
    static constexpr double fontOptionsShownConstant = -56;
    static constexpr double faceTrackingShownConstant = -225;
    // Addresses of the app's own pages (the start page) begin with this.
    static constexpr std::string_view localFilePrefix = "file://";
    static constexpr std::string_view appTitle = "Quorvilander";  // The product name: not translated.
    static constexpr std::string_view untitledTabTitle = N_("Tab");
    static constexpr std::string_view errorAlertTitle = N_("Error");
    static constexpr std::string_view errorAlertMessage = N_("Quorvilander could not open this web address.");
    static constexpr std::string_view errorAlertButton = N_("OK");
    static constexpr std::string_view recognitionONImageName = "faceRecognitionON";
    static constexpr std::string_view recognitionOFFImageName = "faceRecognitionOFF";
    static constexpr std::string_view fontOptionsDefaultImageName = "fontSettings";

    // The page's own web view (one per page), and the app's resources for the start page.
    WebContentViewController(std::shared_ptr<PageWebView> webView, std::shared_ptr<const ResourceBundle> resources);
    ~WebContentViewController() override;

    // The page's view; set by the screen's factory before the view loads.
    void setView(std::shared_ptr<WebContentView> view) { view_ = std::move(view); }
    WebContentView* view() const { return view_.get(); }

    LayoutConstraint fontOptionsViewTopConstraint;
    LayoutConstraint faceTrackingViewTopConstraint;
    CameraGestureRecognizer& cameraGestureRecognizer;
    // A bottom panel is showing.
    bool isShowingOptions = false;
    // The observation of the web view's load progress (and of its title), from the last commit.
    std::unique_ptr<Observation> observation;
    std::optional<std::string> recognitionONImage;
    std::optional<std::string> recognitionOFFImage;
    std::optional<std::string> fontOptionsDefaultImage;
    const std::shared_ptr<PageWebView> contentWebView;
    // The title shown for this tab in the tab switcher; empty until the page has one.
    std::optional<std::string> currentTitle;
    // The page was opened by the tab switcher's add button (set before the view loads).
    bool isNewTab = false;
    // The picture of the page shown in the tab switcher.
    std::shared_ptr<Image> cachedSnapshot;
    // The web search used for typed words.
    std::string searchHost;
    // The time given to history records.
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    // Buttons.
    void backButtonTapped();
    void forwardButtonTapped();
    void reloadTapped();
    void configsTapped();
    void tabsTapped();
    void fontOptionsTapped();

    // The address field and the overlay over the page.
    void textFieldDidBeginEditing();
    bool textFieldShouldReturn();
    void lockedScreenTapped();
    // The field lost the keyboard some other way (the focus moved on): the overlay goes too.
    void textFieldDidEndEditing();
    bool isEditingAddress() const { return isEditingAddress_; }

    // Keyboard: moves the text-size slider one step up or down, or back to 0, the way a user
    // moving it would.
    enum class TextSizeStep { larger, smaller, reset };
    void stepTextSize(TextSizeStep step);
    // Leaves the address field, else closes an open panel. False when there was nothing to do.
    bool escapePressed();

    // HistoryViewControllerDelegate: the history screen's choice.
    void didSelectHistoryURL(const std::string& url) override;
    // AddressOpening: an address handed to the app from outside.
    void openAddress(const std::string& text) override;

    // Resolves typed or stored text and loads it; text that cannot be made an address loads
    // nothing and raises the error alert.
    void loadAddress(std::string_view text);
    void updateTitle();
    void takeSnapshot();

    // Between viewWillAppear and viewWillDisappear.
    bool isOnScreen() const { return isOnScreen_; }
    // Gives up the web view and its web process while the page is off screen; the tab keeps its
    // snapshot, title, address and back-forward list, and the filled values given. The page loads
    // again in place when it next comes on screen. Nothing happens on screen or when unloaded.
    void unloadPage(const FilledForm& kept);

    // WebViewNavigationDelegate
    NavigationActionPolicy decidePolicyForNavigationAction(const NavigationAction& action,
                                                           WebpagePreferences& preferences) override;
    NavigationResponsePolicy decidePolicyForNavigationResponse(const NavigationResponse& response) override;
    void didCommitNavigation() override;
    void didFinishNavigation() override;
    void didFailProvisionalNavigation(const std::optional<NavigationError>& error) override;
    void didFailNavigation(const std::optional<NavigationError>& error) override;

    // FontOptionsViewDelegate
    void fontOptionsValueChanged(double value) override;
    // FaceTrackingViewDelegate
    void bigFontNearSelected(bool near) override;
    // CameraGestureRecognizerDelegate
    void foundFace() override;
    void lostFace() override;
    void gotValue(int value) override;
    void lostCamera() override;

private:
    std::shared_ptr<WebContentViewController> sharedSelf();
    void setupWebView();
    // The page a new screen opens with: the last page when the settings ask for it, else the start page.
    void loadFirstPage();
    void observeLoad();
    void progressChanged(const ProgressChange& change);
    void titleChanged();
    void setCurrentTitle(std::string title);
    void showLockedScreen();
    void hideLockedScreen();
    void showNavigationError(const std::optional<NavigationError>& error);
    void showErrorAlert();
    // The text, resolved and encoded for loading; nothing when it cannot be made an address.
    std::optional<std::string> addressToLoad(std::string_view text) const;
    void load(const std::string& url);
    // What the address field shows when it is not being edited: the address of the page shown,
    // empty for the app's own start page or while there is none.
    std::string shownAddress() const;
    void showShownAddress();
    void updateModalScreenButtons();

    // Panels (the text-size slider and the face tracking panel).
    void selectFaceTrackingSegment();
    void startFaceTracking();
    void stopFaceTrackingAndHidePanels();
    void showFontOptions();
    void hideFontOptions();
    void showFaceTrackingOptions();
    void hideFaceTrackingOptions();
    void hidePanel(BottomPanel panel, LayoutConstraint& constraint, const char* hideEvent);
    // Sets the constraint and moves the panel to it in the page's animation.
    void slidePanel(BottomPanel panel, LayoutConstraint& constraint, double constant, std::function<void()> completion = {});
    void setFontOptionsButtonImage(const std::optional<std::string>& image);

    // Loads an unloaded page again in place, in a new web view.
    void restorePage();

    std::shared_ptr<WebContentView> view_;
    std::shared_ptr<const ResourceBundle> resources_;
    bool isOnScreen_ = false;
    // A restored page's load is the page it showed before, not a new visit: it is not recorded in
    // the history. Counts the restore's commit and the next one, which ends this.
    enum class Restoring { no, awaitingCommit, committed };
    Restoring restoring_ = Restoring::no;
    bool isEditingAddress_ = false;
    // The load progress last reported since the last commit.
    double lastProgress_ = 0;
};

}  // namespace quorvilander
