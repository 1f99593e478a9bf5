#pragma once

#include <memory>
#include <string_view>

#include "platform/CameraAccess.h"
#include "platform/UrlOpener.h"
#include "screens/SettingsView.h"
#include "screens/TutorialViewController.h"
#include "ui/ViewController.h"
#include "platform/Translation.h"

namespace quorvilander {

class SettingsManager;

// The settings: four switches that write their preference at once (reopen the last page, keep the
// history, face tracking after the camera permission, send usage data), and rows that open the
// history, the tutorial, the app's page in the software centre, the developer's page and the
// privacy policy. Main thread only, except the answer to a camera request (see requestFaceTracking).
class SettingsViewController final : public ViewController,
                                     public SectionHeaderSource,
                                     public TutorialViewControllerDelegate {
public:
    static constexpr std::string_view screenTitle = N_("Settings");
    static constexpr std::string_view okButtonTitle = N_("OK");
    static constexpr std::string_view navigationSectionTitle = N_("Navigation");
    static constexpr std::string_view appSectionTitle = N_("App");
    static constexpr std::string_view cameraAlertTitle = N_("Camera access");
    static constexpr std::string_view cameraAlertMessage =
        N_("You must grant Quorvilander access to your camera in order to enable this feature.");
    static constexpr std::string_view cameraAlertButton = N_("OK");
    // Shown in place of the camera access alert when the device has no camera.
    static constexpr std::string_view noCameraAlertTitle = N_("No camera found");
    static constexpr std::string_view noCameraAlertMessage =
        N_("Face tracking needs a camera. Quorvilander could not find one on this device.");

    // The rows that do something when chosen.
    static constexpr IndexPath historyRow{0, 2};
    static constexpr IndexPath tutorialRow{1, 2};
    static constexpr IndexPath reviewRow{1, 3};
    static constexpr IndexPath developerPageRow{1, 4};

    // The settings screen at the root of the topmost presentation, when that is what is presented.
    static std::shared_ptr<SettingsViewController> presented();

    SettingsViewController(std::unique_ptr<SettingsView> view, std::shared_ptr<CameraAccess> cameraAccess,
                           std::shared_ptr<UrlOpener> urlOpener);
    ~SettingsViewController() override;

    void viewDidLoad() override;

    // A switch's action: its tag and its new state.
    void switchValueChanged(int tag, bool isOn);
    void didSelectRowAt(IndexPath indexPath);
    void privacyTapped();
    // The "OK" button's action: closes the screen.
    void dismissModal();

    bool viewForHeaderInSection(std::size_t section, DefaultHeaderTableViewCell* header) const override;
    double heightForHeaderInSection(std::size_t section) const override;

    void tutorialDidFinish() override;

    SettingsView& view() { return *view_; }

    SettingsManager& settingsManager;
    // The page that opened the screen; it answers the history screen's choice.
    std::shared_ptr<ViewController> webViewController;

private:
    void configureNavigationBar();
    void loadSwitchStates();
    // Turning face tracking on asks for the camera first. An answer that comes later arrives on
    // any thread: from there only the preference is written (with its event); the switch and the
    // alert wait for the main queue, and nothing happens once the screen is gone.
    void requestFaceTracking(bool on);
    // The camera access alert, or, when there is no camera at all, the alert that says so.
    void showCameraAccessAlert();
    void open(const std::string& address);
    // The software centre's page of the app, else its web page, else a word that neither opens.
    void openReviewPage();

    std::unique_ptr<SettingsView> view_;
    std::shared_ptr<CameraAccess> cameraAccess_;
    std::shared_ptr<UrlOpener> urlOpener_;
};

}  // namespace quorvilander
