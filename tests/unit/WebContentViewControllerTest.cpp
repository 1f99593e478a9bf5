/*
 * Tests the web page controller with PageTest's fake window, view, web view, store and analytics.
 * It covers what loading the view sets up and loads first, how typed text becomes an address or a
 * search, and which navigation responses are cancelled. It also covers how commits, progress,
 * finishing, titles and failures update the view, the history and the alerts, and when the address
 * field shows the shown page. Further tests cover presenting settings and tabs only when their
 * screens can be made, snapshots, rotation limits, which page receives text size changes, and that
 * a page released by its tab ignores later web view reports.
 */
#include <gmock/gmock.h>

#include "PageTestFixture.h"
#include "screens/PageScreenMakers.h"
#include "screens/SettingsViewController.h"
#include "storage/HistoryObjectCoding.h"
#include "ui/MainNavigationController.h"
#include "ui/Storyboard.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::PageTest;
using testing::RecordedEvent;
using testing::FakeWindow;

class BrowserPage : public PageTest {
protected:
    // Clears factories registered on the main storyboard, so a settings screen set up by one test
    // is not found by the next.
    ~BrowserPage() override { Storyboard::main().clear(); }
};

// A settings screen that shows nothing.
class NullSettingsView final : public SettingsView {
public:
    // Each override does nothing, so a SettingsViewController can be built and presented without
    // drawing anything.
    void registerCellNib(std::string_view) override {}
    void setHeaderSource(const SectionHeaderSource*) override {}
    void setSwitchOn(SettingsSwitchTag, bool, bool) override {}
    void deselectRow(IndexPath, bool) override {}
};

TEST_F(BrowserPage, LoadingTheViewRegistersTheTabEmbedsTheWebViewAndOpensTheStartPage)
{
    auto page = makePage();
    // The view is loaded without the page being shown, which is enough for the tab registration,
    // the web view embedding and the first load.
    page.controller->loadViewIfNeeded();

    ASSERT_EQ(tabs.currentTabs.size(), 1u);
    EXPECT_EQ(tabs.currentTabs[0].controller, page.controller);
    EXPECT_EQ(page.view->embeddedWebView, page.webView.get());
    EXPECT_TRUE(page.webView->gesturesAllowed);
    EXPECT_EQ(page.webView->navigationDelegate(), page.controller);
    ASSERT_EQ(page.webView->loads.size(), 1u);
    EXPECT_EQ(page.webView->loads[0].url, startPageUrl);
    EXPECT_EQ(page.webView->loads[0].timeoutInterval, std::chrono::seconds(60));
    EXPECT_EQ(page.webView->loads[0].cachePolicy, UrlRequest::CachePolicy::useProtocolCachePolicy);
    // The text size manager addresses the new page's web view, and has applied the size to it.
    EXPECT_THAT(page.webView->scripts,
                ElementsAre("document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '100.0%'"));
    // Both panels report to the controller. The delegates are weak, so lock() must give back that
    // same controller.
    EXPECT_EQ(page.view->fontOptionsView().delegate.lock(), page.controller);
    EXPECT_EQ(page.view->faceTrackingView().delegate.lock(), page.controller);
    // Without the settings and tab switcher screens their buttons are not usable.
    EXPECT_EQ(page.view->settingsEnabled, false);
    EXPECT_EQ(page.view->tabsEnabled, false);
}

TEST_F(BrowserPage, TheFaceTrackingSegmentFollowsTheStoredChoice)
{
    for (bool bigFontNear : {true, false}) {
        setPreference("BIG_FONT_NEAR_KEY", bigFontNear);
        auto page = makePage();
        page.controller->loadViewIfNeeded();
        // A near choice maps to segment 0 and a far choice to segment 1 when the view loads.
        EXPECT_EQ(page.view->segmentedControl.index, bigFontNear ? 0 : 1) << bigFontNear;
    }
}

// expectedLoad holds the one URL the first load must have, or nullopt when no load may happen at
// all.
struct FirstPageCase {
    const char* name;
    bool isNewTab;
    bool reopenLastPage;
    bool lastPageStored;
    bool startPageInstalled;
    std::optional<std::string> expectedLoad;
    friend void PrintTo(const FirstPageCase& given, std::ostream* out) { *out << given.name; }
};

class FirstPage : public PageTest, public ::testing::WithParamInterface<FirstPageCase> {};

TEST_P(FirstPage, IsTheLastPageOnlyForARestoredTabWithReopeningOn)
{
    const auto& given = GetParam();
    setPreference("REOPEN_LAST_PAGE", given.reopenLastPage);
    if (given.lastPageStored)
        store.setString("LAST_PAGE_KEY", *encodeHistoryObject({"Last", "https://last.example/page", 12.5}));
    if (!given.startPageInstalled)
        resources->urls.clear();

    auto page = makePage();
    page.controller->isNewTab = given.isNewTab;
    page.controller->loadViewIfNeeded();

    if (given.expectedLoad) {
        ASSERT_EQ(page.webView->loads.size(), 1u);
        EXPECT_EQ(page.webView->loads[0].url, *given.expectedLoad);
    } else {
        EXPECT_THAT(page.webView->loads, IsEmpty());
    }
}

// The last page is loaded only for a tab that is not new, with reopening on and a page stored.
// Every other case falls back to the start page, and with no start page installed nothing is
// loaded.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPage,
    ::testing::Values(
        FirstPageCase{"RestoredTabReopensTheLastPage", false, true, true, true, "https://last.example/page"},
        FirstPageCase{"ReopeningOffOpensTheStartPage", false, false, true, true, PageTest::startPageUrl},
        FirstPageCase{"NoStoredPageOpensTheStartPage", false, true, false, true, PageTest::startPageUrl},
        FirstPageCase{"NewTabAlwaysOpensTheStartPage", true, true, true, true, PageTest::startPageUrl},
        FirstPageCase{"MissingStartPageLeavesTheTabBlank", true, true, false, false, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(BrowserPage, TypedTextIsResolvedEncodedAndTextThatCannotBeAnAddressIsTold)
{
    auto page = makeShownPage();
    page.controller->searchHost = "127.0.0.1:8080";
    page.webView->loads.clear();

    page.controller->loadAddress("large print");
    page.controller->loadAddress("www.example.org");
    page.controller->loadAddress("https://example.org/a b?q=caf\xC3\xA9");
    // Checked before the last call, so the three addresses above are known to raise no alert.
    EXPECT_THAT(window.alerts, IsEmpty());
    page.controller->loadAddress("https://exa mple.org");

    // The address with a space in its host is refused, so only three loads happen.
    ASSERT_EQ(page.webView->loads.size(), 3u);
    EXPECT_EQ(page.webView->loads[0].url, "https://127.0.0.1:8080/search?q=large+print");
    EXPECT_EQ(page.webView->loads[1].url, "http://www.example.org");
    EXPECT_EQ(page.webView->loads[2].url, "https://example.org/a%20b?q=caf%C3%A9");
    // Text that no encoding makes an address is told.
    EXPECT_THAT(window.alerts, ElementsAre(FakeWindow::Alert{"Error", "Quorvilander could not open this web address.", "OK"}));
}

TEST_F(BrowserPage, EveryNavigationActionIsAllowedAndAsksForTheMobileLayout)
{
    auto page = makeShownPage();
    // The action's second field is true in one case and false in the other. Neither changes the
    // answer: allow, with the mobile content mode set in the preferences passed in.
    for (const NavigationAction& action :
         {NavigationAction{"https://a.example/", false}, NavigationAction{"https://c.example/", true}}) {
        WebpagePreferences preferences;
        EXPECT_EQ(page.controller->decidePolicyForNavigationAction(action, preferences), NavigationActionPolicy::allow);
        EXPECT_EQ(preferences.preferredContentMode, ContentMode::mobile);
    }
}

struct ResponseCase {
    bool mainFrame;
    // nullopt stands for a response that carries no HTTP status.
    std::optional<int> status;
    NavigationResponsePolicy expected;
    friend void PrintTo(const ResponseCase& given, std::ostream* out)
    {
        *out << (given.mainFrame ? "main frame " : "frame ") << (given.status ? std::to_string(*given.status) : "no status");
    }
};

class ResponseDecision : public PageTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(ResponseDecision, CancelsMainFrameHttpErrorsOnly)
{
    const auto& given = GetParam();
    auto page = makePage();
    EXPECT_EQ(page.controller->decidePolicyForNavigationResponse({"https://x.example/", given.mainFrame, given.status}),
              given.expected);
}

// Only a main frame response with status 400 or more is cancelled. 399 passes, a frame's 404
// passes, and a missing status passes.
INSTANTIATE_TEST_SUITE_P(Cases, ResponseDecision,
                         ::testing::Values(ResponseCase{true, 200, NavigationResponsePolicy::allow},
                                           ResponseCase{true, 304, NavigationResponsePolicy::allow},
                                           ResponseCase{true, 399, NavigationResponsePolicy::allow},
                                           ResponseCase{true, 400, NavigationResponsePolicy::cancel},
                                           ResponseCase{true, 404, NavigationResponsePolicy::cancel},
                                           ResponseCase{true, 503, NavigationResponsePolicy::cancel},
                                           ResponseCase{false, 404, NavigationResponsePolicy::allow},
                                           ResponseCase{true, std::nullopt, NavigationResponsePolicy::allow}));

TEST_F(BrowserPage, ACommitShowsTheAddressRestartsTheProgressAndUpdatesForwardThenBack)
{
    auto page = makeShownPage();
    // Progress is pushed to 0.7 and the view's calls are cleared, so the commit's reset of the bar
    // to 0 shows in the list.
    page.webView->reportProgress(0.7);
    page.view->calls.clear();
    // The web view can go back but not forward, so the calls must disable forward and enable back,
    // with forward set first.
    page.webView->backPossible = true;
    page.webView->forwardPossible = false;

    page.webView->commit("https://example.org/next");

    EXPECT_THAT(page.view->calls, ElementsAre("setUrlText:https://example.org/next", "showProgress", "setProgress:0",
                                              "setForwardEnabled:false", "setBackEnabled:true"));
    // One fresh observation: the one of the previous commit was stopped.
    EXPECT_EQ(page.webView->progressObserverCount(), 1u);
    EXPECT_EQ(page.webView->titleObserverCount(), 1u);
}

TEST_F(BrowserPage, TheAddressFieldIsEmptyOnlyForTheStartPageAndForNoAddress)
{
    auto page = makeShownPage();
    // The field starts empty because the page shown first is the start page.
    EXPECT_EQ(page.view->fieldText, "");

    // A file the user opened is shown like any other page.
    page.webView->commit("file:///etc/hosts");
    EXPECT_EQ(page.view->fieldText, "file:///etc/hosts");
    page.webView->commit(startPageUrl);
    EXPECT_EQ(page.view->fieldText, "");
    page.webView->commit("https://example.org/");
    page.webView->commit(std::nullopt);
    EXPECT_EQ(page.view->fieldText, "");
}

// The field shows the address of the page shown whenever the user is not editing it.
struct FieldCase {
    const char* name;
    // What happens after the user has typed "https://typed.example/" over the field.
    std::function<void(WebContentViewController&, testing::FakePageWebView&)> act;
    // Whether the controller must still count as editing after act runs.
    bool stillEditing;
    std::string expectedField;
};

// Prints only the case name, so failure messages name the case.
void PrintTo(const FieldCase& given, std::ostream* out) { *out << given.name; }

class AddressField : public PageTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(AddressField, ShowsTheShownPageUnlessTheUserIsEditing)
{
    auto page = makeShownPage();
    page.webView->commit("https://shown.example/");
    page.controller->textFieldDidBeginEditing();
    page.view->fieldText = "https://typed.example/";

    GetParam().act(*page.controller, *page.webView);

    EXPECT_EQ(page.controller->isEditingAddress(), GetParam().stillEditing);
    EXPECT_EQ(page.view->fieldText, GetParam().expectedField);
}

// Ending the edit in any way gives back the shown address, except Return, which keeps the typed
// one while it loads until that load fails. Failures and commits that arrive while editing leave
// the typed text alone.
INSTANTIATE_TEST_SUITE_P(
    Moments, AddressField,
    ::testing::Values(
        FieldCase{"EscapeGivesTheShownAddressBack", [](auto& page, auto&) { page.escapePressed(); }, false,
                  "https://shown.example/"},
        FieldCase{"TappingTheOverlayGivesItBack", [](auto& page, auto&) { page.lockedScreenTapped(); }, false,
                  "https://shown.example/"},
        FieldCase{"LeavingTheFieldGivesItBack", [](auto& page, auto&) { page.textFieldDidEndEditing(); }, false,
                  "https://shown.example/"},
        FieldCase{"ReturnKeepsTheTypedAddressWhileItLoads", [](auto& page, auto&) { page.textFieldShouldReturn(); },
                  false, "https://typed.example/"},
        FieldCase{"AFailedLoadGivesItBack",
                  [](auto& page, auto& webView) {
                      page.textFieldShouldReturn();
                      webView.failProvisionally(NavigationError{"g-io-error-quark", 39, "The connection was refused"});
                  },
                  false, "https://shown.example/"},
        FieldCase{"ALoadThatBreaksOffGivesItBack",
                  [](auto& page, auto& webView) {
                      page.textFieldShouldReturn();
                      // A failure after commit that carries no error still counts as a failed
                      // load.
                      webView.failAfterCommit(std::nullopt);
                  },
                  false, "https://shown.example/"},
        FieldCase{"AFailureWhileEditingLeavesTheText",
                  [](auto&, auto& webView) { webView.failProvisionally(std::nullopt); }, true, "https://typed.example/"},
        FieldCase{"ACommitWhileEditingLeavesTheText",
                  [](auto&, auto& webView) { webView.commit("https://redirected.example/"); }, true,
                  "https://typed.example/"},
        FieldCase{"TheFieldTakingTheKeyboardBackLeavesTheText",
                  [](auto& page, auto&) { page.textFieldDidBeginEditing(); }, true, "https://typed.example/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserPage, TypedTextThatCannotBeAnAddressIsToldAndStaysToBeCorrected)
{
    auto page = makeShownPage();
    page.webView->loads.clear();
    page.controller->textFieldDidBeginEditing();
    page.view->fieldText = "https://exa mple.org/";
    analytics->clear();

    // Return reports true even though nothing loads. The text cannot be an address, so an alert is
    // shown and the field stays in edit with the text kept for correcting.
    EXPECT_TRUE(page.controller->textFieldShouldReturn());

    EXPECT_THAT(page.webView->loads, IsEmpty());
    EXPECT_THAT(window.alerts, ElementsAre(FakeWindow::Alert{"Error", "Quorvilander could not open this web address.", "OK"}));
    EXPECT_TRUE(page.controller->isEditingAddress());
    EXPECT_EQ(page.view->fieldText, "https://exa mple.org/");
    EXPECT_THAT(analytics->eventNames(), ElementsAre("go_tapped"));
}

TEST_F(BrowserPage, ProgressMovesTheBarAppliesTheTextSizeAndTitlesThePageAboveHalfway)
{
    auto page = makeShownPage();
    page.webView->currentTitle = "Example";
    page.webView->commit("https://example.org/");
    page.webView->scripts.clear();

    // The report without a value changes nothing. Each of the five reports with a value, 0.3
    // through 1.0, applies the text size once, giving five scripts.
    page.webView->reportProgressWithoutNewValue();
    page.webView->reportProgress(0.3);
    page.webView->reportProgress(0.5);
    EXPECT_EQ(page.view->lastProgress, 0.5);
    // At exactly 0.5 the page is not yet titled or recorded, because the title comes only above
    // halfway.
    EXPECT_EQ(page.controller->currentTitle, std::nullopt);
    EXPECT_THAT(settings.historyObjects(), IsEmpty());

    page.webView->reportProgress(0.6);
    // The clock moves five seconds between the 0.6 and 0.9 reports, and the record keeps the
    // earlier reading, 1000.0.
    clock->advance(std::chrono::seconds(5));
    page.webView->reportProgress(0.9);
    page.webView->reportProgress(1.0);

    EXPECT_EQ(page.view->lastProgress, 1.0);
    EXPECT_EQ(page.webView->scripts.size(), 5u);
    EXPECT_EQ(page.controller->currentTitle, "Example");
    // Offered three times, recorded once, with the time of the first offer.
    EXPECT_THAT(settings.historyObjects(), ElementsAre(HistoryObject{"Example", "https://example.org/", 1000.0}));
}

// title and url are what the web view reports. expectedTitle is the controller's title afterwards,
// and recorded says whether a history entry for title and url must appear.
struct TitleCase {
    const char* name;
    std::optional<std::string> title;
    std::optional<std::string> url;
    std::optional<std::string> expectedTitle;
    bool recorded;
    friend void PrintTo(const TitleCase& given, std::ostream* out) { *out << given.name; }
};

class TitleUpdate : public PageTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleUpdate, NamesTheTabAndOffersThePageToTheHistory)
{
    const auto& given = GetParam();
    auto page = makePage();
    page.controller->loadViewIfNeeded();
    page.webView->currentTitle = given.title;
    page.webView->currentUrl = given.url;

    page.controller->updateTitle();

    EXPECT_EQ(page.controller->currentTitle, given.expectedTitle);
    if (given.recorded)
        EXPECT_THAT(settings.historyObjects(), ElementsAre(HistoryObject{*given.title, *given.url, 1000.0}));
    else
        EXPECT_THAT(settings.historyObjects(), IsEmpty());
}

// An empty title names the tab "Tab" yet is still recorded. The app's own page is named after the
// app and never recorded. A missing title or a missing address leaves the title unset and records
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleUpdate,
    ::testing::Values(TitleCase{"TitledPage", "Hello", "https://example.org/", "Hello", true},
                      TitleCase{"EmptyTitleIsTab", "", "https://example.org/", "Tab", true},
                      TitleCase{"AppPageIsTheAppAndNotRecorded", "Welcome", "file:///app/defaultPage.html",
                                "Quorvilander", false},
                      TitleCase{"NoTitleDoesNothing", std::nullopt, "https://example.org/", std::nullopt, false},
                      TitleCase{"NoAddressDoesNothing", "Hello", std::nullopt, std::nullopt, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(BrowserPage, ATitleReportedAfterTheLoadStillTitlesTheTabTheWindowAndTheRecord)
{
    auto page = makeShownPage();
    window.setRootViewController(page.controller);
    page.webView->currentTitle = std::nullopt;
    page.webView->commit("https://late.example/");
    // A title before the halfway mark is left for the progress to pick up.
    page.webView->changeTitle("Early");
    EXPECT_EQ(page.controller->currentTitle, std::nullopt);

    // With no title by the end of progress and finish, nothing can be recorded yet.
    page.webView->currentTitle = std::nullopt;
    page.webView->reportProgress(1.0);
    page.webView->finish();
    EXPECT_THAT(settings.historyObjects(), IsEmpty());

    // A title change after finish titles the tab and the window and makes the history record, at
    // the fixture clock's 1000.0.
    page.webView->changeTitle("Late");

    EXPECT_EQ(page.controller->currentTitle, "Late");
    EXPECT_EQ(window.title(), "Late");
    EXPECT_THAT(settings.historyObjects(), ElementsAre(HistoryObject{"Late", "https://late.example/", 1000.0}));
}

TEST_F(BrowserPage, TheWindowTitleIsTheAppsNameUntilThePageHasATitle)
{
    auto page = makePage();
    window.setRootViewController(page.controller);
    EXPECT_EQ(window.title(), "Quorvilander");
}

TEST_F(BrowserPage, FinishingAppliesTheTextSizeAndHidesTheProgressBar)
{
    auto page = makeShownPage();
    page.webView->commit("https://example.org/");
    page.webView->scripts.clear();
    EXPECT_FALSE(page.view->progressHidden);

    // Finishing applies the text size once more and hides the bar that the commit showed.
    page.webView->finish();

    EXPECT_EQ(page.webView->scripts.size(), 1u);
    EXPECT_TRUE(page.view->progressHidden);
}

TEST_F(BrowserPage, AFailedLoadIsReportedThenShownAsTheErrorAlert)
{
    auto page = makeShownPage();
    // Records each analytics event together with the number of alerts shown at that moment, which
    // shows whether each failure is logged before its alert appears.
    struct OrderWatcher final : AnalyticsClient {
        FakeWindow* window = nullptr;
        std::vector<std::pair<std::string, std::size_t>> seen;
        void configure() override {}
        void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override
        {
            // Each failure event is expected to carry a string "error" parameter.
            seen.emplace_back(name + ":" + std::get<std::string>(parameters->at("error")), window->alerts.size());
        }
        void setUserProperty(const std::string&, const std::string&) override {}
    };
    auto watcher = std::make_shared<OrderWatcher>();
    watcher->window = &window;
    QuorvilanderAnalytics::setClient(watcher);

    page.webView->failProvisionally(NavigationError{"g-io-error-quark", 39, "The connection was refused"});
    page.webView->failProvisionally(std::nullopt);
    // A load that breaks off after its commit is a failed load too.
    page.webView->failAfterCommit(NavigationError{"WebKitNetworkError", 302, "The load was cancelled"});

    using Seen = std::pair<std::string, std::size_t>;
    // The error text is "domain code: description", or "unknown" when the failure carries no
    // error. The counts 0, 1 and 2 show that every log comes before its own alert.
    EXPECT_THAT(watcher->seen, ElementsAre(Seen{"navigation_error:g-io-error-quark 39: The connection was refused", 0},
                                           Seen{"navigation_error:unknown", 1},
                                           Seen{"navigation_error:WebKitNetworkError 302: The load was cancelled", 2}));
    const FakeWindow::Alert expected{"Error", "Quorvilander could not open this web address.", "OK"};
    EXPECT_THAT(window.alerts, ElementsAre(expected, expected, expected));
}

TEST_F(BrowserPage, TheNavigationButtonsReportAndMoveTheWebView)
{
    auto page = makeShownPage();
    analytics->clear();

    page.controller->backButtonTapped();
    page.controller->forwardButtonTapped();
    page.controller->reloadTapped();

    EXPECT_THAT(analytics->events(), ElementsAre(RecordedEvent{"back_tapped", std::nullopt},
                                                 RecordedEvent{"forward_tapped", std::nullopt},
                                                 RecordedEvent{"reload_tpaped", std::nullopt}));
    EXPECT_EQ(page.webView->backCount, 1);
    EXPECT_EQ(page.webView->forwardCount, 1);
    EXPECT_EQ(page.webView->reloadCount, 1);
}

TEST_F(BrowserPage, WithoutTheirScreensSettingsAndTabsOnlyReportAndTabsStillTakesTheSnapshot)
{
    auto page = makeShownPage();
    analytics->clear();
    auto picture = std::make_shared<testing::FakeImage>(360, 600);
    page.view->nextSnapshot = picture;

    // No screens are registered yet, so both taps only log their events.
    page.controller->configsTapped();
    page.controller->tabsTapped();
    // Screens that exist but cannot be made this time.
    Storyboard::main().registerFactory<SettingsViewController>([] { return nullptr; });
    installPageScreenMakers();
    PageScreens::shared().makeTabSwitcher = [] { return nullptr; };
    page.controller->configsTapped();
    page.controller->tabsTapped();

    EXPECT_THAT(analytics->eventNames(), ElementsAre("settings_tapped", "tabs_tapped", "settings_tapped", "tabs_tapped"));
    // tabsTapped still takes a snapshot before finding no tab switcher.
    EXPECT_EQ(page.controller->cachedSnapshot, picture);
    EXPECT_THAT(window.presentedViewControllers(), IsEmpty());
}

TEST_F(BrowserPage, SettingsAndTabsArePresentedInANavigationContainerWhenTheirScreensExist)
{
    std::shared_ptr<SettingsViewController> settingsScreen;
    // The factory stores the screen it makes, so the test can check that this very screen is what
    // the container holds.
    Storyboard::main().registerFactory<SettingsViewController>([&] {
        settingsScreen = std::make_shared<SettingsViewController>(std::make_unique<NullSettingsView>(), nullptr, nullptr);
        return settingsScreen;
    });
    installPageScreenMakers();
    auto tabSwitcher = std::make_shared<ViewController>();
    PageScreens::shared().makeTabSwitcher = [&] { return tabSwitcher; };
    auto page = makePage();
    window.setRootViewController(page.controller);
    window.makeKeyAndVisible();
    // Once both screens can be made and the page is in a visible window, both buttons are enabled.
    EXPECT_EQ(page.view->settingsEnabled, true);
    EXPECT_EQ(page.view->tabsEnabled, true);

    page.controller->configsTapped();
    ASSERT_EQ(window.presentedViewControllers().size(), 1u);
    auto settingsContainer = std::dynamic_pointer_cast<MainNavigationController>(window.presentedViewControllers()[0]);
    ASSERT_NE(settingsContainer, nullptr);
    ASSERT_NE(settingsScreen, nullptr);
    EXPECT_THAT(settingsContainer->viewControllers(), ElementsAre(settingsScreen));
    EXPECT_EQ(settingsScreen->webViewController, page.controller);
    // Dismissed so that the tab switcher's container is the only one presented afterwards.
    window.dismissPresented(false);

    auto first = std::make_shared<testing::FakeImage>(1, 1);
    page.view->nextSnapshot = first;
    // A first snapshot is cached before tabs is tapped. The check then shows that the tap replaces
    // it with a fresh one, taken as the view's first call.
    page.controller->takeSnapshot();
    auto second = std::make_shared<testing::FakeImage>(2, 2);
    page.view->nextSnapshot = second;
    page.view->calls.clear();
    page.controller->tabsTapped();

    EXPECT_EQ(page.controller->cachedSnapshot, second);
    EXPECT_EQ(page.view->calls.front(), "snapshot");
    ASSERT_EQ(window.presentedViewControllers().size(), 1u);
    auto tabsContainer = std::dynamic_pointer_cast<MainNavigationController>(window.presentedViewControllers()[0]);
    ASSERT_NE(tabsContainer, nullptr);
    EXPECT_THAT(tabsContainer->viewControllers(), ElementsAre(tabSwitcher));
}

TEST_F(BrowserPage, ASnapshotThatCannotBeDrawnKeepsTheLastPicture)
{
    auto page = makeShownPage();
    auto picture = std::make_shared<testing::FakeImage>(4, 4);
    page.view->nextSnapshot = picture;
    page.controller->takeSnapshot();
    page.view->nextSnapshot = nullptr;
    page.controller->takeSnapshot();
    EXPECT_EQ(page.controller->cachedSnapshot, picture);
}

TEST_F(BrowserPage, EditingTheAddressDimsThePageAndReturnLoadsTheTypedText)
{
    auto page = makeShownPage();
    page.controller->searchHost = "search.example";
    page.webView->loads.clear();
    page.view->calls.clear();
    analytics->clear();

    page.controller->textFieldDidBeginEditing();
    // Beginning an edit brings the overlay that dims the page to the front, then selects all of
    // the field's text.
    EXPECT_THAT(page.view->calls, ElementsAre("lockedScreenToFront", "selectAllUrlText"));
    EXPECT_TRUE(page.controller->isEditingAddress());

    page.view->fieldText = "big letters";
    page.view->calls.clear();
    EXPECT_TRUE(page.controller->textFieldShouldReturn());

    EXPECT_THAT(analytics->eventNames(), ElementsAre("go_tapped"));
    // Return logs go_tapped, ends editing, sends the overlay back and loads the typed words as a
    // search.
    EXPECT_THAT(page.view->calls, ElementsAre("endEditing", "lockedScreenToBack"));
    EXPECT_FALSE(page.controller->isEditingAddress());
    ASSERT_EQ(page.webView->loads.size(), 1u);
    EXPECT_EQ(page.webView->loads[0].url, "https://search.example/search?q=big+letters");
}

TEST_F(BrowserPage, ReturnOnAnEmptyFieldSearchesForNothing)
{
    auto page = makeShownPage();
    page.controller->searchHost = "search.example";
    page.webView->loads.clear();
    page.view->fieldText = "";

    // Return is called here without editing having begun, and an empty field still loads a search
    // with an empty query.
    page.controller->textFieldShouldReturn();

    ASSERT_EQ(page.webView->loads.size(), 1u);
    EXPECT_EQ(page.webView->loads[0].url, "https://search.example/search?q=");
}

TEST_F(BrowserPage, TappingTheOverlayEndsEditingAndLoadsNothing)
{
    auto page = makeShownPage();
    page.webView->loads.clear();
    page.controller->textFieldDidBeginEditing();
    page.view->fieldText = "half typed";
    page.view->calls.clear();
    analytics->clear();

    page.controller->lockedScreenTapped();

    // The half-typed text gives way to the shown page's address (none for the start page).
    EXPECT_THAT(page.view->calls, ElementsAre("endEditing", "lockedScreenToBack", "setUrlText:"));
    EXPECT_THAT(page.webView->loads, IsEmpty());
    EXPECT_THAT(analytics->events(), IsEmpty());
    EXPECT_FALSE(page.controller->isEditingAddress());
}

TEST_F(BrowserPage, RotationIsFreeWhileThePageIsOnScreen)
{
    // AppDelegate::current must be the fixture's delegate, so the rotation flags read below are
    // the ones the page changes.
    ASSERT_EQ(AppDelegate::current(), &appDelegate);
    auto page = makeShownPage();
    EXPECT_FALSE(appDelegate.restrictRotation);
    EXPECT_EQ(appDelegate.supportedInterfaceOrientations(), InterfaceOrientationMask::all);

    page.controller->viewWillDisappear();
    // Once the page is going away, rotation is restricted and only portrait is allowed.
    EXPECT_TRUE(appDelegate.restrictRotation);
    EXPECT_EQ(appDelegate.supportedInterfaceOrientations(), InterfaceOrientationMask::portrait);
}

TEST_F(BrowserPage, TheTextSizeFollowsThePageThatAppearedLast)
{
    auto older = makeShownPage();
    older.controller->viewWillDisappear();
    auto newer = makeShownPage();
    newer.controller->viewWillDisappear();

    // The older tab comes back on screen: it gets the current size at once, and the next change.
    older.webView->scripts.clear();
    newer.webView->scripts.clear();
    older.controller->viewWillAppear();
    // Offset 4 gives 120%, which is 100 plus 5 per step.
    older.controller->fontOptionsValueChanged(4);

    EXPECT_THAT(older.webView->scripts,
                ElementsAre("document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '100.0%'",
                            "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '120.0%'"));
    // The page that appeared later but is now away gets neither script.
    EXPECT_THAT(newer.webView->scripts, IsEmpty());
}

TEST_F(BrowserPage, AHistoryChoiceAndAnAddressGivenToTheAppAreLoaded)
{
    auto page = makeShownPage();
    page.controller->searchHost = "search.example";
    page.webView->loads.clear();
    // The controller serves both as the history screen's delegate and as the receiver of addresses
    // given to the app.
    HistoryViewControllerDelegate& history = *page.controller;
    AddressOpening& opening = *page.controller;

    history.didSelectHistoryURL("https://visited.example/a");
    opening.openAddress("two words");

    ASSERT_EQ(page.webView->loads.size(), 2u);
    EXPECT_EQ(page.webView->loads[0].url, "https://visited.example/a");
    // A history URL is loaded as given, while an opened address goes through the same resolution
    // as typed text.
    EXPECT_EQ(page.webView->loads[1].url, "https://search.example/search?q=two+words");
}

TEST_F(BrowserPage, AClosedPageIgnoresLateReportsOfItsWebView)
{
    auto page = makeShownPage();
    page.webView->commit("https://example.org/");
    auto webView = page.webView;
    auto view = page.view;
    // Dropping the test's handle and the tab list leaves nothing holding the controller. The view
    // and the web view are kept to watch for late effects.
    page = {};
    tabs.currentTabs.clear();

    view->calls.clear();
    webView->reportProgress(0.9);
    webView->changeTitle("After");
    EXPECT_TRUE(view->calls.empty());
    // The progress observation is gone as well, so later reports no longer reach any controller.
    EXPECT_EQ(webView->progressObserverCount(), 0u);
}

}  // namespace
}  // namespace quorvilander
