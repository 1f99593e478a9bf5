/*
 * Drives the settings screen inside the running app. Each test opens the screen through
 * openSettings, which presents it as the root of a navigation container over the window and waits
 * until its view is mapped. The test then flips switches, activates rows or reads labels, and
 * checks the stored preferences, the addresses given to a recording opener, the alert dialogs and
 * the page that receives a history selection. SetUp installs the fixture's RecordingUrlOpener as
 * the shared opener. TearDown destroys any dialog still shown and then clears the opener, so the
 * next test starts with neither. The camera fakes reach the screen only through the
 * explicit-camera path of openSettings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "linux/screens/GtkSettingsView.h"
#include "linux/ui/ScreenWidget.h"
#include "platform/SoftwareCentre.h"
#include "screens/HistoryViewController.h"
#include "screens/SettingsViewController.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "support/RunningAppTest.h"
#include "support/UiTest.h"
#include "ui/MainNavigationController.h"
#include "ui/Storyboard.h"

namespace quorvilander {
namespace {

using linux_host::GtkSettingsView;
using ::testing::ElementsAre;



// The app's message dialogs now on screen.
std::vector<AdwMessageDialog*> messageDialogs()
{
    std::vector<AdwMessageDialog*> dialogs;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        // g_list_model_get_item returns a new reference, which the unref at the end of each pass
        // releases whether or not the window is kept.
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
        // Only visible message dialogs count, so a dialog that is hidden but not yet destroyed is
        // not reported.
        if (ADW_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(window))
            dialogs.push_back(ADW_MESSAGE_DIALOG(window));
        g_object_unref(window);
    }
    return dialogs;
}

// Records each URI in call order and opens nothing, so tests can compare `opened` with the
// addresses they expect.
class RecordingUrlOpener final : public UrlOpener {
public:
    void open(const std::string& uri) override { opened.push_back(uri); }
    std::vector<std::string> opened;
};

class RefusingCamera final : public CameraAccess {
public:
    CameraAuthorization authorizationStatus() override { return CameraAuthorization::denied; }
    // The completion runs synchronously inside requestAccess, so the refusal is already known when
    // the switch handler returns.
    void requestAccess(std::function<void(bool)> completion) override { completion(false); }
};

// A device without any camera, as the portal or the device folder reports it.
class NoCamera final : public CameraAccess {
public:
    // A restricted status together with isCameraPresent returning false leads the screen to its
    // "No camera found" alert instead of the access alert, as the test for this case checks.
    CameraAuthorization authorizationStatus() override { return CameraAuthorization::restricted; }
    void requestAccess(std::function<void(bool)> completion) override { completion(false); }
    bool isCameraPresent() override { return false; }
};

// The page as the history screen's delegate.
struct FakePage final : ViewController, HistoryViewControllerDelegate {
    // Records every address the history screen hands over; the history test expects exactly the
    // one stored visit here.
    void didSelectHistoryURL(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

class SettingsScreenUi : public testing::RunningAppTest {
protected:
    void SetUp() override
    {
        RunningAppTest::SetUp();
        // The screen made from the storyboard sends its addresses to this shared recorder, which
        // the row test at the end relies on.
        setSharedUrlOpener(urlOpener);
    }

    void TearDown() override
    {
        // Dialogs are destroyed before the opener is cleared so that an alert left by one test is
        // never found by messageDialogs in the next.
        for (AdwMessageDialog* dialog : messageDialogs())
            gtk_window_destroy(GTK_WINDOW(dialog));
        setSharedUrlOpener(nullptr);
    }

    // The settings as the page opens them: the root of a container presented over the window.
    // The app's own factory makes the screen unless a camera of the test's is given.
    void openSettings(std::shared_ptr<CameraAccess> camera = nullptr)
    {
        if (camera) {
            auto view = GtkSettingsView::load();
            ASSERT_TRUE(view);
            // The widget pointer is read before the view is moved into the controller, because
            // `view` cannot be used after the move.
            GtkWidget* widget = view->widget();
            settings = std::make_shared<SettingsViewController>(std::move(view), std::move(camera), urlOpener);
            // Attaching ties the widget to the controller, so the container can show the screen
            // just as it shows a storyboard-made one.
            linux_host::ScreenWidget::attach(*settings, widget);
        } else {
            settings = instantiateFromStoryboard<SettingsViewController>();
        }
        ASSERT_TRUE(settings);
        // The page is set before presenting so that a history screen opened from here reports its
        // selection to FakePage.
        settings->webViewController = page;
        container = MainNavigationController::create(settings);
        Window::current()->present(container, false);
        view = dynamic_cast<GtkSettingsView*>(&settings->view());
        ASSERT_TRUE(view);
        // Later lookups of rows, switches and focus need a mapped widget; the test fails here if
        // mapping never happens.
        ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(view->widget()); }));
    }

    // switchOn reads what the widget shows and stored reads the preference store, so tests can
    // check that the two agree.
    bool switchOn(SettingsSwitchTag tag) const { return gtk_switch_get_active(view->switchWithTag(tag)); }
    bool stored(const std::string& key) const { return SettingsManager::shared().userDefaults.boolForKey(key); }

    std::shared_ptr<RecordingUrlOpener> urlOpener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
    std::shared_ptr<SettingsViewController> settings;
    std::shared_ptr<MainNavigationController> container;
    // Non-owning pointer into the view that `settings` holds; it stays valid only while `settings`
    // lives.
    GtkSettingsView* view = nullptr;
};

TEST_F(SettingsScreenUi, SwitchesShowTheStoredPreferencesUnderTheirHeaders)
{
    SettingsManager& manager = SettingsManager::shared();
    // Both preferences are forced off so the switches must reflect the stored values rather than
    // any defaults.
    manager.userDefaults.setBool(manager.reopenOnLastPageKey, false);
    manager.userDefaults.setBool(manager.sendUsageDataKey, false);
    openSettings();

    EXPECT_FALSE(switchOn(SettingsSwitchTag::reopenLastPage));
    EXPECT_TRUE(switchOn(SettingsSwitchTag::keepHistory));
    EXPECT_FALSE(switchOn(SettingsSwitchTag::faceTracking));
    EXPECT_FALSE(switchOn(SettingsSwitchTag::analytics));
    // Painting first gives the section headers their final sizes before they are measured and
    // before the screenshot is taken.
    testing::waitForPaint(GTK_WIDGET(app.window()));
    for (std::size_t section : {0u, 1u}) {
        GtkWidget* header = view->sectionHeader(section);
        ASSERT_TRUE(header);
        auto* title = GTK_LABEL(testing::findDescendant(header, GTK_TYPE_LABEL));
        // Section 0 is titled "Navigation" and section 1 is titled "App".
        EXPECT_STREQ(gtk_label_get_text(title), section == 0 ? "Navigation" : "App");
        EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(title)));
        EXPECT_GE(gtk_widget_get_height(header), 44);
    }
    // saveScreenshot returns the written file's path; an empty result means nothing was saved.
    EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(app.window()), "settings").empty());
}

TEST_F(SettingsScreenUi, FlippingASwitchWritesItsPreferenceAtOnce)
{
    openSettings();
    SettingsManager& manager = SettingsManager::shared();
    // No main-loop run comes between setting the switch and reading the store, so the preference
    // must be written synchronously from the switch's change.
    gtk_switch_set_active(view->switchWithTag(SettingsSwitchTag::keepHistory), FALSE);
    EXPECT_FALSE(stored(manager.keepHistoryKey));
    gtk_switch_set_active(view->switchWithTag(SettingsSwitchTag::analytics), FALSE);
    EXPECT_FALSE(stored(manager.sendUsageDataKey));
    gtk_switch_set_active(view->switchWithTag(SettingsSwitchTag::keepHistory), TRUE);
    EXPECT_TRUE(stored(manager.keepHistoryKey));
}

TEST_F(SettingsScreenUi, KeyboardReachesTheRowsAndEnterFlipsASwitch)
{
    openSettings();
    GtkWidget* root = view->widget();
    // Tab into the page, then Down to the second row: the list's binding for the Down key.
    ASSERT_TRUE(gtk_widget_child_focus(root, GTK_DIR_TAB_FORWARD));
    GtkWidget* focus = gtk_window_get_focus(app.window());
    ASSERT_EQ(focus, GTK_WIDGET(view->row({0, 0})));
    // The arguments are step, count, extend and modify: one display line down moves the cursor to
    // the second row, which is the keep-history row.
    g_signal_emit_by_name(gtk_widget_get_parent(focus), "move-cursor", GTK_MOVEMENT_DISPLAY_LINES, 1, FALSE, FALSE);
    focus = gtk_window_get_focus(app.window());
    ASSERT_EQ(focus, GTK_WIDGET(view->row({0, 1})));
    // Enter (the list's binding) activates the row under the cursor, which flips its switch.
    g_signal_emit_by_name(gtk_widget_get_parent(focus), "activate-cursor-row");
    // The switch moves its handle first and changes its state at the end of the animation.
    EXPECT_TRUE(testing::runUntil([&] { return !switchOn(SettingsSwitchTag::keepHistory); }));
    // By the time the switch has settled, the preference is already written.
    EXPECT_FALSE(stored(SettingsManager::shared().keepHistoryKey));
}

TEST_F(SettingsScreenUi, RefusedCameraShowsTheAlertAndTheSwitchFallsBackOff)
{
    openSettings(std::make_shared<RefusingCamera>());
    // Turning the switch on asks the refusing camera for access; the answer comes at once, so the
    // switch is already off and nothing has been stored.
    gtk_switch_set_active(view->switchWithTag(SettingsSwitchTag::faceTracking), TRUE);

    EXPECT_FALSE(switchOn(SettingsSwitchTag::faceTracking));
    EXPECT_FALSE(stored(SettingsManager::shared().enableFacialTrackingKey));
    // The alert appears only once the main loop runs, so the test waits for it.
    ASSERT_TRUE(testing::runUntil([] { return !messageDialogs().empty(); }));
    AdwMessageDialog* alert = messageDialogs().front();
    EXPECT_STREQ(adw_message_dialog_get_heading(alert), "Camera access");
    EXPECT_STREQ(adw_message_dialog_get_body(alert),
                 "You must grant Quorvilander access to your camera in order to enable this feature.");
    // The dialog's single "close" response is labelled OK.
    EXPECT_STREQ(adw_message_dialog_get_response_label(alert, "close"), "OK");
    testing::waitForPaint(GTK_WIDGET(alert));
    EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(alert), "settings-camera-alert").empty());
}

TEST_F(SettingsScreenUi, WithoutACameraTheAlertSaysNoneWasFound)
{
    openSettings(std::make_shared<NoCamera>());
    // The fake has no camera, so the switch falls back off and the alert explains the missing
    // device.
    gtk_switch_set_active(view->switchWithTag(SettingsSwitchTag::faceTracking), TRUE);

    EXPECT_FALSE(switchOn(SettingsSwitchTag::faceTracking));
    ASSERT_TRUE(testing::runUntil([] { return !messageDialogs().empty(); }));
    AdwMessageDialog* alert = messageDialogs().front();
    EXPECT_STREQ(adw_message_dialog_get_heading(alert), "No camera found");
    EXPECT_STREQ(adw_message_dialog_get_body(alert),
                 "Face tracking needs a camera. Quorvilander could not find one on this device.");
    testing::waitForPaint(GTK_WIDGET(alert));
    EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(alert), "settings-no-camera-alert").empty());
}

TEST_F(SettingsScreenUi, TheHistoryRowOpensTheHistoryWhoseRowLoadsInThePage)
{
    SettingsManager& manager = SettingsManager::shared();
    // The visit has a title, an address and a timestamp of 700000000 seconds.
    const HistoryObject visit{"Visited", "https://visited.example/", 700000000.0};
    // The history preference holds encoded objects, each one followed by the separator; here it
    // holds one visit followed by one separator.
    manager.userDefaults.setString(manager.historyKey, *encodeHistoryObject(visit) + manager.historySeparator);
    openSettings();

    // Activating the history row pushes the history screen onto the same container, so it holds
    // two controllers.
    adw_action_row_activate(view->row(SettingsViewController::historyRow));
    ASSERT_EQ(container->viewControllers().size(), 2u);
    auto history = std::dynamic_pointer_cast<HistoryViewController>(container->topViewController());
    ASSERT_TRUE(history);
    // The list is found inside the history screen's widget and must be mapped before its items can
    // be activated.
    GtkWidget* list = testing::findDescendant(linux_host::ScreenWidget::widgetFor(history), GTK_TYPE_LIST_VIEW);
    ASSERT_TRUE(list);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(list); }));

    // The first item is the day's header, the second the visit.
    gtk_widget_activate_action(list, "list.activate-item", "u", 1u);
    // Only the visit's address reaches the page; the day header carries no address.
    EXPECT_THAT(page->urls, ElementsAre(visit.url));
    // Choosing a visit also dismisses the presented container, which happens asynchronously.
    ASSERT_TRUE(testing::runUntil([] { return Window::current()->presentedViewControllers().empty(); }));
}

TEST_F(SettingsScreenUi, ReviewDeveloperAndPrivacyRowsOpenTheirAddresses)
{
    openSettings();
    adw_action_row_activate(view->row(SettingsViewController::reviewRow));
    adw_action_row_activate(view->row(SettingsViewController::developerPageRow));
    adw_action_row_activate(view->privacyRow());
    // The addresses arrive in the order the rows were activated: the software centre page, the
    // developer page and the privacy policy.
    EXPECT_THAT(urlOpener->opened,
                ElementsAre(softwareCentreAddress(), build::developerPageUrl, build::privacyPolicyUrl));
}

}  // namespace
}  // namespace quorvilander
