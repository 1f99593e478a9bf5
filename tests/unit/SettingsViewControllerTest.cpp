/*
 * Drives SettingsViewController through a FakeSettingsView and a StepJournal that records, in one
 * sequence, view calls, preference writes, analytics events, camera requests, opened addresses and
 * the text size sent to the page. The fixture opens the screen the way the page does: as the root
 * of a MainNavigationController presented over a FakeWindow, with shared SettingsManager and
 * FontSizeManager and an analytics client installed. Tests cover loading, section headers, each
 * switch's write-then-event order and row actions. Face tracking is tested across camera
 * permissions, including an answer from another thread that reaches the view only once
 * ManualMainQueue is drained. A final test checks that a screen which goes leaves its view nothing
 * to ask.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "BuildConfig.h"
#include "analytics/QuorvilanderAnalytics.h"
#include "browser/FontSizeManager.h"
#include "screens/HistoryViewController.h"
#include "screens/SettingsViewController.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "support/FakeWindow.h"
#include "support/Fakes.h"
#include "support/NullTutorialView.h"
#include "support/ScreenFakes.h"
#include "ui/MainNavigationController.h"
#include "ui/Storyboard.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::StepJournal;

// Stands in for the screen's view: switch states are kept in switches, and cell registrations,
// switch changes and row deselections go to the journal as "view ..." steps. The header source is
// written through a reference into the fixture.
class FakeSettingsView final : public SettingsView {
public:
    FakeSettingsView(StepJournal& journal, const SectionHeaderSource*& headerSource)
        : headerSource(headerSource), journal_(journal)
    {
    }
    void registerCellNib(std::string_view identifier) override { journal_.add("view register " + std::string(identifier)); }
    void setHeaderSource(const SectionHeaderSource* source) override { headerSource = source; }
    // The animation flag is ignored so a switch step reads the same either way.
    void setSwitchOn(SettingsSwitchTag tag, bool on, bool) override
    {
        switches[tag] = on;
        // The tag is written as its number, so "view switch 2 off" is the face tracking switch.
        journal_.add("view switch " + std::to_string(static_cast<int>(tag)) + (on ? " on" : " off"));
    }
    void deselectRow(IndexPath indexPath, bool animated) override
    {
        // Steps read like "view deselect 1/3 animated", section then row.
        journal_.add("view deselect " + std::to_string(indexPath.section) + "/" + std::to_string(indexPath.row) +
                     (animated ? " animated" : ""));
    }

    // Outlives the view, as the GTK widgets can.
    const SectionHeaderSource*& headerSource;
    std::map<SettingsSwitchTag, bool> switches;

private:
    StepJournal& journal_;
};

// The page as far as the text size sees it: the size it is given goes to the journal.
class JournalingWebView final : public WebView {
public:
    explicit JournalingWebView(StepJournal& journal) : journal_(journal) {}
    void evaluateJavaScript(const std::string& script) override
    {
        // Everything after the last '=' in the script is appended as is, spacing included; with no
        // '=' rfind gives npos, which plus one wraps to 0, so the whole script is kept.
        journal_.add("page text" + script.substr(script.rfind('=') + 1));
    }

private:
    StepJournal& journal_;
};

// A page that opens what the history screen hands it.
struct FakePage final : ViewController, HistoryViewControllerDelegate {
    // Does nothing; the page only needs to be a HistoryViewControllerDelegate so tests can compare
    // the history's delegate with it.
    void didSelectHistoryURL(const std::string&) override {}
};

// Lets HistoryViewController be built with no real view behind it.
class NullHistoryView final : public HistoryView {
public:
    void setDataSource(const HistoryViewDataSource*) override {}
    void registerCellNib(std::string_view) override {}
    void reloadData() override {}
    void deselectRow(IndexPath, bool) override {}
    void setEmptyStateInFront(bool) override {}
};

class SettingsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The analytics client is installed through a static setter and the page is given to the
        // font size manager; the offset is set to 3 so the face tracking tests can see it return
        // to 0.
        QuorvilanderAnalytics::setClient(analytics);
        fontSizes.setWebView(webView);
        fontSizes.setCurrentFontOffset(3);
        // Cleared so steps caused by setting the offset are not mistaken for the screen's.
        journal.clear();
    }
    void TearDown() override
    {
        // The client is removed because it is destroyed with the fixture, and the storyboard is
        // emptied of any factories registerScreens added.
        QuorvilanderAnalytics::setClient(nullptr);
        Storyboard::main().clear();
    }

    // The screen as the page opens it: the root of a container presented over the window.
    std::shared_ptr<SettingsViewController> openScreen()
    {
        auto view = std::make_unique<FakeSettingsView>(journal, headerSource);
        // Kept as a raw pointer before the view moves into the screen; valid only while that
        // screen lives.
        fakeView = view.get();
        auto screen = std::make_shared<SettingsViewController>(std::move(view), camera, urlOpener);
        // The history row hands this page to the history screen as its delegate.
        screen->webViewController = page;
        container = MainNavigationController::create(screen);
        window.present(container, true);
        // Steps made while loading, such as the cell registration, are kept apart and the journal
        // cleared, so each test sees only the steps it causes.
        loadSteps = journal.steps();
        journal.clear();
        return screen;
    }

    // Only tests that call this can open history or the tutorial; without it the storyboard makes
    // neither.
    void registerScreens()
    {
        Storyboard::main().registerFactory<HistoryViewController>(
            [] { return std::make_shared<HistoryViewController>(std::make_unique<NullHistoryView>()); });
        Storyboard::main().registerFactory<TutorialViewController>(
            [] { return std::make_shared<TutorialViewController>(std::make_unique<testing::NullTutorialView>()); });
    }

    // Read straight from the store, not from the screen or the view.
    bool faceTrackingStored() const { return store.boolForKey(settings.enableFacialTrackingKey); }

    // Members initialize in declaration order: the journal comes first because the store, page,
    // analytics client, camera and opener all write to it, and each manager is built before the
    // ScopedShared that installs it.
    StepJournal journal;
    testing::ManualMainQueue mainQueue;
    testing::JournalingPreferencesStore store{journal};
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    FontSizeManager fontSizes{settings, DeviceIdiom::phone};
    FontSizeManager::ScopedShared sharedFontSizes{fontSizes};
    std::shared_ptr<JournalingWebView> webView = std::make_shared<JournalingWebView>(journal);
    std::shared_ptr<testing::JournalingAnalyticsClient> analytics = std::make_shared<testing::JournalingAnalyticsClient>(journal);
    std::shared_ptr<testing::FakeCameraAccess> camera = std::make_shared<testing::FakeCameraAccess>(journal);
    std::shared_ptr<testing::JournalingUrlOpener> urlOpener = std::make_shared<testing::JournalingUrlOpener>(journal);
    std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
    testing::FakeWindow window;
    std::shared_ptr<MainNavigationController> container;
    FakeSettingsView* fakeView = nullptr;
    // Written by FakeSettingsView through its reference and kept here after that view is
    // destroyed.
    const SectionHeaderSource* headerSource = nullptr;
    std::vector<std::string> loadSteps;
};

using Switches = std::map<SettingsSwitchTag, bool>;

TEST_F(SettingsScreen, LoadsTitleOkButtonAndTheStoredSwitches)
{
    auto screen = openScreen();
    EXPECT_EQ(screen->navigationItem().title, "Settings");
    ASSERT_TRUE(screen->navigationItem().leftBarButtonItem);
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem->title, "OK");
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem->style, BarButtonItem::Style::plain);
    // Registering the header cell is the very first step of loading.
    EXPECT_EQ(loadSteps.front(), "view register DefaultHeaderTableViewCell");
    // The screen serves as its own header source.
    EXPECT_EQ(headerSource, screen.get());
    // The registered defaults: reopen on, keep history on, face tracking off, usage data on.
    EXPECT_EQ(fakeView->switches, (Switches{{SettingsSwitchTag::reopenLastPage, true},
                                            {SettingsSwitchTag::keepHistory, true},
                                            {SettingsSwitchTag::faceTracking, false},
                                            {SettingsSwitchTag::analytics, true}}));
}

TEST_F(SettingsScreen, SwitchesFollowWhatIsStored)
{
    // Stored before the screen opens, so loading must read them back.
    store.setBool(settings.reopenOnLastPageKey, false);
    store.setBool(settings.keepHistoryKey, false);
    store.setBool(settings.enableFacialTrackingKey, true);
    store.setBool(settings.sendUsageDataKey, false);
    openScreen();
    EXPECT_EQ(fakeView->switches, (Switches{{SettingsSwitchTag::reopenLastPage, false},
                                            {SettingsSwitchTag::keepHistory, false},
                                            {SettingsSwitchTag::faceTracking, true},
                                            {SettingsSwitchTag::analytics, false}}));
}

TEST_F(SettingsScreen, SectionHeadersReadNavigationThenAppAndAre44High)
{
    auto screen = openScreen();
    // Records the title the screen sets, so each section's header text can be checked.
    struct Header final : DefaultHeaderTableViewCell {
        void setTitleText(const std::string& text) override { title = text; }
        std::string title;
    };
    std::vector<std::string> titles;
    for (std::size_t section : {0u, 1u, 2u}) {
        Header header;
        // Sections 0, 1 and 2 get the titles Navigation, App, App and are each 44 high; a null
        // cell yields false.
        EXPECT_TRUE(screen->viewForHeaderInSection(section, &header));
        titles.push_back(header.title);
        EXPECT_EQ(screen->heightForHeaderInSection(section), 44.0);
    }
    EXPECT_THAT(titles, ElementsAre("Navigation", "App", "App"));
    EXPECT_FALSE(screen->viewForHeaderInSection(0, nullptr));
}

TEST_F(SettingsScreen, OkClosesThePresentation)
{
    auto screen = openScreen();
    // OK's action dismisses the container, leaving nothing presented.
    screen->navigationItem().leftBarButtonItem->action();
    EXPECT_THAT(window.presentedViewControllers(), IsEmpty());
}

struct SwitchCase {
    // tag is the raw number the view sends, so values with no switch can be tried; steps is the
    // whole expected journal, in order.
    const char* name;
    int tag;
    bool isOn;
    std::vector<std::string> steps;
};

void PrintTo(const SwitchCase& switchCase, std::ostream* out) { *out << switchCase.name; }

class SettingsSwitch : public SettingsScreen, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingsSwitch, WritesAtOnceThenRaisesItsEvent)
{
    openScreen();
    // Goes through the view's callback rather than the screen, so the path from view to screen is
    // covered too.
    fakeView->onSwitchValueChanged(GetParam().tag, GetParam().isOn);
    EXPECT_THAT(journal.steps(), ElementsAreArray(GetParam().steps));
}

// Tags 0, 1 and 3 are reopen, keep history and usage data; face tracking has its own suite. Each
// write comes before its event; turning usage data on raises none, and tags 4 and -1 leave no step
// at all.
INSTANTIATE_TEST_SUITE_P(
    EveryPlainSwitch, SettingsSwitch,
    ::testing::Values(
        SwitchCase{"ReopenOn", 0, true, {"set REOPEN_LAST_PAGE=true", "event reopen_last_page_on"}},
        // The last page is forgotten before the preference is written.
        SwitchCase{"ReopenOff", 0, false,
                   {"set LAST_PAGE_KEY=\"\"", "set REOPEN_LAST_PAGE=false", "event reopen_last_page_off"}},
        SwitchCase{"KeepHistoryOn", 1, true, {"set KEEP_HISTORY=true", "event keep_history_on"}},
        SwitchCase{"KeepHistoryOff", 1, false, {"set KEEP_HISTORY=false", "event keep_history_off"}},
        SwitchCase{"UsageDataOn", 3, true, {"set SEND_USAGE_DATA=true"}},
        // Switching usage data off also forgets what the client had not yet sent.
        SwitchCase{"UsageDataOff", 3, false, {"set SEND_USAGE_DATA=false", "analytics discard unsent"}},
        SwitchCase{"UnknownTag", 4, true, {}},
        SwitchCase{"NegativeTag", -1, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsScreen, ReopenOffForgetsTheLastPageForGood)
{
    // The last page is set both in memory and in the store, so both must be forgotten.
    const HistoryObject last{"Last", "https://last.example/", 1.0};
    settings.lastHistoryObject = last;
    store.setString(settings.lastPageKey, *encodeHistoryObject(last));
    auto screen = openScreen();

    screen->switchValueChanged(0, false);
    EXPECT_FALSE(settings.lastHistoryObject);
    EXPECT_FALSE(settings.lastPage());
    // Switching back on does not bring the last page back, while the preference itself is stored
    // as on.
    screen->switchValueChanged(0, true);
    EXPECT_FALSE(settings.lastHistoryObject);
    EXPECT_FALSE(settings.lastPage());
    EXPECT_TRUE(store.boolForKey(settings.reopenOnLastPageKey));
}

TEST_F(SettingsScreen, KeepHistoryOffKeepsTheStoredHistory)
{
    settings.addHistoryObject({"Kept", "https://kept.example/", 1.0});
    auto screen = openScreen();
    // Turning keep history off leaves the one stored entry in place.
    screen->switchValueChanged(1, false);
    EXPECT_EQ(settings.historyObjects().size(), 1u);
}

TEST_F(SettingsScreen, UsageDataOffDropsEveryLaterEvent)
{
    auto screen = openScreen();
    // Once usage data is off, turning keep history off and tapping review still write, deselect
    // and open but raise no event.
    screen->switchValueChanged(3, false);
    screen->switchValueChanged(1, false);
    screen->didSelectRowAt(SettingsViewController::reviewRow);
    EXPECT_THAT(journal.steps(), ElementsAre("set SEND_USAGE_DATA=false", "analytics discard unsent",
                                             "set KEEP_HISTORY=false", "view deselect 1/3 animated",
                                             "open appstream:" + std::string(build::appId)));
}

// stored is both the expected stored preference and the switch state the view ends with; alert is
// a title, and cameraPresent is false only in the no-camera cases.
struct FaceTrackingCase {
    const char* name;
    CameraAuthorization status;
    bool isOn;
    std::vector<std::string> steps;
    bool stored;
    // The alert's title, or none.
    const char* alert;
    bool cameraPresent = true;
};

void PrintTo(const FaceTrackingCase& faceCase, std::ostream* out) { *out << faceCase.name; }

class FaceTrackingSwitch : public SettingsScreen, public ::testing::WithParamInterface<FaceTrackingCase> {};

TEST_P(FaceTrackingSwitch, AnswersAtOnceAndReturnsThePageToItsNormalTextSize)
{
    // For every status used here the answer comes at once, so the check at the end expects nothing
    // queued for the main queue.
    camera->status = GetParam().status;
    camera->cameraPresent = GetParam().cameraPresent;
    openScreen();
    fakeView->onSwitchValueChanged(2, GetParam().isOn);

    EXPECT_THAT(journal.steps(), ElementsAreArray(GetParam().steps));
    EXPECT_EQ(faceTrackingStored(), GetParam().stored);
    EXPECT_EQ(fakeView->switches[SettingsSwitchTag::faceTracking], GetParam().stored);
    // Every outcome resets the font offset from 3 to 0 and sends the 100% size to the page.
    EXPECT_EQ(fontSizes.currentFontOffset(), 0.0);
    // The "Camera access" title carries the permission message; any other title here carries the
    // no-camera message.
    if (GetParam().alert && GetParam().alert == std::string("Camera access")) {
        EXPECT_THAT(window.alerts,
                    ElementsAre(testing::FakeWindow::Alert{
                        "Camera access", "You must grant Quorvilander access to your camera in order to enable this feature.",
                        "OK"}));
    } else if (GetParam().alert) {
        EXPECT_THAT(window.alerts,
                    ElementsAre(testing::FakeWindow::Alert{
                        GetParam().alert, "Face tracking needs a camera. Quorvilander could not find one on this device.",
                        "OK"}));
    } else {
        EXPECT_THAT(window.alerts, IsEmpty());
    }
    EXPECT_EQ(mainQueue.drain(), 0);
}

// Allowed: event, write, switch on, then the size. Denied or restricted: a warning event, the
// switch forced off and nothing stored. Without a camera the steps are the same, but the alert
// says no camera was found, whatever the permission.
INSTANTIATE_TEST_SUITE_P(
    EveryImmediateAnswer, FaceTrackingSwitch,
    ::testing::Values(
        FaceTrackingCase{"OnWhenAuthorized", CameraAuthorization::authorized, true,
                         {"event face_tracking_on", "set ENABLE_FACIAL_TRACKING=true", "view switch 2 on", "page text '100.0%'"},
                         true, nullptr},
        FaceTrackingCase{"OnWhenDenied", CameraAuthorization::denied, true,
                         {"event camera_permission_warning", "view switch 2 off", "page text '100.0%'"}, false, "Camera access"},
        FaceTrackingCase{"OnWhenRestricted", CameraAuthorization::restricted, true,
                         {"event camera_permission_warning", "view switch 2 off", "page text '100.0%'"}, false, "Camera access"},
        // No permission can help without a camera: the user is told that none was found.
        FaceTrackingCase{"OnWithoutACamera", CameraAuthorization::restricted, true,
                         {"event camera_permission_warning", "view switch 2 off", "page text '100.0%'"}, false,
                         "No camera found", false},
        FaceTrackingCase{"OnWhenDeniedWithoutACamera", CameraAuthorization::denied, true,
                         {"event camera_permission_warning", "view switch 2 off", "page text '100.0%'"}, false,
                         "No camera found", false},
        FaceTrackingCase{"Off", CameraAuthorization::authorized, false,
                         {"event face_tracking_off", "set ENABLE_FACIAL_TRACKING=false", "view switch 2 off",
                          "page text '100.0%'"},
                         false, nullptr},
        // Turning it off needs no camera.
        FaceTrackingCase{"OffWhenDenied", CameraAuthorization::denied, false,
                         {"event face_tracking_off", "set ENABLE_FACIAL_TRACKING=false", "view switch 2 off",
                          "page text '100.0%'"},
                         false, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsScreen, UndeterminedAccessGrantedWritesFromTheAnsweringThreadAndTurnsTheSwitchOnLater)
{
    auto screen = openScreen();
    screen->switchValueChanged(2, true);
    // The request is sent and the switch flips back off at once.
    EXPECT_THAT(journal.steps(), ElementsAre("camera request", "view switch 2 off", "page text '100.0%'"));
    EXPECT_FALSE(faceTrackingStored());
    journal.clear();

    // The answer comes on another thread: the event and the write happen there at once, but the
    // switch stays off until the one queued task runs on the main queue.
    camera->answerOnAnotherThread(true);
    EXPECT_THAT(journal.steps(), ElementsAre("event face_tracking_on", "set ENABLE_FACIAL_TRACKING=true"));
    EXPECT_TRUE(faceTrackingStored());
    // The write's thread differs from the test's, so the store is written from the answering
    // thread and not through the queue.
    EXPECT_NE(store.writerOf(settings.enableFacialTrackingKey), std::this_thread::get_id());
    EXPECT_FALSE(fakeView->switches[SettingsSwitchTag::faceTracking]);

    EXPECT_EQ(mainQueue.drain(), 1);
    EXPECT_TRUE(fakeView->switches[SettingsSwitchTag::faceTracking]);
    EXPECT_THAT(window.alerts, IsEmpty());
}

TEST_F(SettingsScreen, UndeterminedAccessRefusedShowsTheAlertOnTheMainQueue)
{
    auto screen = openScreen();
    screen->switchValueChanged(2, true);
    journal.clear();

    // A refusal does nothing on the answering thread; the one queued task raises the warning and
    // shows the alert.
    camera->answerOnAnotherThread(false);
    EXPECT_THAT(journal.steps(), IsEmpty());
    EXPECT_THAT(window.alerts, IsEmpty());

    EXPECT_EQ(mainQueue.drain(), 1);
    EXPECT_THAT(journal.steps(), ElementsAre("event camera_permission_warning"));
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].title, "Camera access");
    EXPECT_FALSE(faceTrackingStored());
    EXPECT_FALSE(fakeView->switches[SettingsSwitchTag::faceTracking]);
}

TEST_F(SettingsScreen, AnAnswerAfterTheScreenIsGoneDoesNothing)
{
    // Run for both answers: with the screen dismissed and every reference dropped before the
    // answer, nothing is written, reported or shown, even after the queue is drained.
    for (bool granted : {true, false}) {
        auto screen = openScreen();
        screen->switchValueChanged(2, true);
        screen->dismissModal();
        // Both the container and the test's pointer are released so no strong reference to the
        // screen remains.
        container.reset();
        screen.reset();
        journal.clear();

        camera->answerOnAnotherThread(granted);
        mainQueue.drain();
        EXPECT_THAT(journal.steps(), IsEmpty()) << (granted ? "granted" : "refused");
        EXPECT_FALSE(faceTrackingStored());
        EXPECT_THAT(window.alerts, IsEmpty());
    }
}

TEST_F(SettingsScreen, RowsWithoutAnActionOnlyDeselect)
{
    registerScreens();
    auto screen = openScreen();
    // Each of these rows produces exactly one step, and no screen is pushed or presented even with
    // the factories registered.
    for (IndexPath indexPath : {IndexPath{0, 0}, IndexPath{0, 1}, IndexPath{0, 3}, IndexPath{1, 0}, IndexPath{1, 1},
                                IndexPath{1, 5}, IndexPath{2, 2}}) {
        journal.clear();
        screen->didSelectRowAt(indexPath);
        EXPECT_EQ(journal.steps().size(), 1u) << indexPath.section << "/" << indexPath.row;
    }
    EXPECT_EQ(container->viewControllers().size(), 1u);
    EXPECT_EQ(window.presentedViewControllers().size(), 1u);
}

TEST_F(SettingsScreen, TheHistoryRowPushesTheHistoryWithThePageAsItsDelegate)
{
    registerScreens();
    auto screen = openScreen();
    // The row is deselected before its event, and the history is pushed onto the container, not
    // presented.
    fakeView->onSelectRow(SettingsViewController::historyRow);

    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 0/2 animated", "event history_tapped"));
    ASSERT_EQ(container->viewControllers().size(), 2u);
    auto history = std::dynamic_pointer_cast<HistoryViewController>(container->topViewController());
    ASSERT_TRUE(history);
    // The history's delegate is the page set in openScreen.
    EXPECT_EQ(history->delegate.lock(), std::static_pointer_cast<HistoryViewControllerDelegate>(page));
}

TEST_F(SettingsScreen, APageThatIsNoHistoryDelegateLeavesTheHistoryWithoutOne)
{
    registerScreens();
    auto screen = openScreen();
    // A plain ViewController is no HistoryViewControllerDelegate, so the history's weak delegate
    // stays empty.
    screen->webViewController = std::make_shared<ViewController>();
    screen->didSelectRowAt(SettingsViewController::historyRow);
    auto history = std::dynamic_pointer_cast<HistoryViewController>(container->topViewController());
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->delegate.expired());
}

TEST_F(SettingsScreen, ScreensThatCannotBeMadeAreNotShown)
{
    // No factories are registered here: the rows still deselect and report their events, but
    // nothing is pushed or presented.
    auto screen = openScreen();
    screen->didSelectRowAt(SettingsViewController::historyRow);
    screen->didSelectRowAt(SettingsViewController::tutorialRow);
    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 0/2 animated", "event history_tapped",
                                             "view deselect 1/2 animated", "event tutorial_tapped"));
    EXPECT_EQ(container->viewControllers().size(), 1u);
    EXPECT_EQ(window.presentedViewControllers().size(), 1u);
}

TEST_F(SettingsScreen, TheTutorialIsPresentedAndDismissedWhenItFinishes)
{
    registerScreens();
    auto screen = openScreen();
    screen->didSelectRowAt(SettingsViewController::tutorialRow);

    // The tutorial adds a started event after the tap's event, and it is presented over the
    // container with the settings screen as its delegate.
    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 1/2 animated", "event tutorial_tapped", "event started_tutorial"));
    ASSERT_EQ(window.presentedViewControllers().size(), 2u);
    auto tutorial = std::dynamic_pointer_cast<TutorialViewController>(window.presentedViewControllers().back());
    ASSERT_TRUE(tutorial);
    EXPECT_EQ(tutorial->delegate.lock(), std::static_pointer_cast<TutorialViewControllerDelegate>(screen));

    // Closing dismisses only the tutorial, leaving the container, and stores that the tutorial was
    // seen.
    tutorial->closeTapped();
    ASSERT_EQ(window.presentedViewControllers().size(), 1u);
    EXPECT_EQ(window.presentedViewControllers().front(), container);
    EXPECT_TRUE(store.boolForKey(settings.sawTutorialKey));
}

TEST_F(SettingsScreen, ReviewDeveloperAndPrivacyOpenTheirAddressesWithTheSystem)
{
    auto screen = openScreen();
    // Review opens the software-centre address built from the app id, and the developer row opens
    // its page; the privacy link opens without a deselect or an event.
    fakeView->onSelectRow(SettingsViewController::reviewRow);
    fakeView->onSelectRow(SettingsViewController::developerPageRow);
    fakeView->onPrivacyTapped();
    EXPECT_THAT(journal.steps(),
                ElementsAre("view deselect 1/3 animated", "event review_tapped", "open appstream:" + std::string(build::appId),
                            "view deselect 1/4 animated", "event developer_page_tapped",
                            "open " + std::string(build::developerPageUrl), "open " + std::string(build::privacyPolicyUrl)));
}

// Rating the app needs something that opens its page: the software centre, else the web page.
TEST_F(SettingsScreen, WithoutASoftwareCentreTheReviewRowOpensTheWebPageAndWithoutEitherSaysSo)
{
    auto screen = openScreen();
    // The opener now refuses appstream addresses, so review falls back to the developer page with
    // no alert.
    urlOpener->unhandledSchemes = {"appstream"};
    fakeView->onSelectRow(SettingsViewController::reviewRow);
    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 1/3 animated", "event review_tapped",
                                             "open " + std::string(build::developerPageUrl)));
    EXPECT_THAT(window.alerts, IsEmpty());

    journal.clear();
    // With https refused as well nothing opens, and an alert says so.
    urlOpener->unhandledSchemes = {"appstream", "https"};
    fakeView->onSelectRow(SettingsViewController::reviewRow);
    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 1/3 animated", "event review_tapped"));
    EXPECT_THAT(window.alerts,
                ElementsAre(testing::FakeWindow::Alert{
                    "No software centre found",
                    "Quorvilander could not find an app that shows its page in a software centre or on the web.", "OK"}));
}

TEST_F(SettingsScreen, AScreenThatGoesStopsItsViewAsking)
{
    auto screen = openScreen();
    // The fixture's pointer shows what the view was last given: the screen itself while it lives,
    // then null once the screen is destroyed, so a view still around holds no pointer to it.
    ASSERT_EQ(headerSource, screen.get());
    screen->dismissModal();
    container.reset();
    screen.reset();
    EXPECT_EQ(headerSource, nullptr);
}

}  // namespace
}  // namespace quorvilander
