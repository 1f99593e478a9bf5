/*
 * Drives the tab switcher screen from end to end: a connected scene shows a page, the page's tabs
 * button presents the switcher, and the switcher's cards, buttons and add action change the open
 * tabs and the window's root. The fixture routes every storyboard instantiation through its own
 * factories, so each new page gets fake web and content views and each switcher gets a
 * FakeTabsView. TabsWindow records roots, presentations and dismissals, so the transitions can be
 * checked. Later suites cover card sizing, a bare card's buttons, the new-tab and close-tab
 * shortcuts, and the lookup of the foreground scene's window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/QuorvilanderAnalytics.h"
#include "app/AppDelegate.h"
#include "app/SceneDelegate.h"
#include "browser/FontSizeManager.h"
#include "browser/NavigationManager.h"
#include "browser/PageScreens.h"
#include "browser/TabCommands.h"
#include "browser/WebContentViewController.h"
#include "facetracking/CameraGestureRecognizer.h"
#include "screens/NavigationTabsViewController.h"
#include "screens/WebsiteCollectionViewCell.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/FakeWindow.h"
#include "support/Fakes.h"
#include "support/PageFakes.h"
#include "ui/MainNavigationController.h"
#include "ui/Storyboard.h"
#include "ui/Window.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakeImage;
using testing::FakePageWebView;
using testing::FakeWebContentView;

// A card that keeps what it was told.
class FakeCell final : public WebsiteCollectionViewCell {
public:
    // Keeps the last text set, so titles() can read each card's title back.
    struct Label final : TitleLabel {
        void setText(const std::string& newText) override { text = newText; }
        std::string text;
    };
    struct Picture final : SnapshotImageView {
        void setContentMode(ContentMode newMode) override { mode = newMode; }
        void setImage(std::shared_ptr<Image> newImage) override { image = std::move(newImage); }
        void setCornerRadius(double newRadius) override { radius = newRadius; }
        void setClipsToBounds(bool newClips) override { clips = newClips; }
        std::optional<ContentMode> mode;
        std::shared_ptr<Image> image;
        double radius = 0;
        bool clips = false;
    };

    // Points the cell's title and snapshot outlets at its own members, so configureCell writes
    // into fields the test can inspect.
    FakeCell()
    {
        titleLabel = &label;
        snapshotImageView = &picture;
    }

    Label label;
    Picture picture;
    // The card's own corner radius, kept apart from the picture's radius so the tests can check
    // both.
    double radius = 0;

protected:
    void setCornerRadius(double newRadius) override { radius = newRadius; }
};

// A grid that reuses its cards by position and asks its data source for all of them at a reload.
class FakeTabsView final : public NavigationTabsView {
public:
    void setDataSource(NavigationTabsViewDataSource* source) override { dataSource = source; }
    void registerCellNib(std::string_view identifier) override { registered.emplace_back(identifier); }
    // Gives no cell for an identifier that was never registered, so a switcher that forgot
    // registerCellNib gets nullptr.
    WebsiteCollectionViewCell* dequeueReusableCell(std::string_view identifier, IndexPath indexPath) override
    {
        if (std::find(registered.begin(), registered.end(), identifier) == registered.end())
            return nullptr;
        // Grows the pool up to the requested row and runs awakeFromNib once per new cell; a later
        // reload at the same row reuses the same FakeCell, which the erase tests depend on.
        while (cells.size() <= indexPath.row) {
            cells.push_back(std::make_unique<FakeCell>());
            cells.back()->awakeFromNib();
        }
        return cells[indexPath.row].get();
    }
    // Rebuilds shown from the data source in row order and counts the reloads; with no data source
    // the grid stays empty.
    void reloadData() override
    {
        ++reloads;
        shown.clear();
        if (!dataSource)
            return;
        // Asks for the count again on each pass, so a data source that shrinks stops the loop at
        // its new size.
        for (std::size_t row = 0; row < dataSource->numberOfItemsInSection(0); ++row)
            shown.push_back(dataSource->cellForItemAt(IndexPath{0, row}));
    }
    void focusItem(IndexPath indexPath) override { focused = indexPath; }

    // Throws if row is beyond the last reload, since it uses at.
    FakeCell& card(std::size_t row) { return static_cast<FakeCell&>(*shown.at(row)); }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (auto* cell : shown)
            result.push_back(static_cast<FakeCell*>(cell)->label.text);
        return result;
    }

    NavigationTabsViewDataSource* dataSource = nullptr;
    std::vector<std::string> registered;
    std::vector<std::unique_ptr<FakeCell>> cells;
    std::vector<WebsiteCollectionViewCell*> shown;
    int reloads = 0;
    std::optional<IndexPath> focused;
};

// A window that records the roots it was given and the screens presented and closed over them.
class TabsWindow final : public Window {
public:
    struct Root {
        std::shared_ptr<ViewController> controller;
        std::optional<TransitionOptions> transition;
    };
    struct Presentation {
        std::shared_ptr<ViewController> controller;
        bool animated;
    };
    std::vector<Root> roots;
    std::vector<Presentation> presentations;
    std::vector<Presentation> dismissals;

    void showAlert(const std::string&, const std::string&, const std::string&) override {}
    void showNotice(const std::string&) override {}

protected:
    // A null transition is stored as nullopt, so a plain root swap can be told apart from a faded
    // one.
    void showRoot(const std::shared_ptr<ViewController>& controller, const TransitionOptions* transition) override
    {
        roots.push_back({controller, transition ? std::optional(*transition) : std::nullopt});
    }
    void showPresented(const std::shared_ptr<ViewController>& controller, bool animated) override
    {
        presentations.push_back({controller, animated});
    }
    // Calls done at once, so whatever the switcher does after dismissal runs synchronously within
    // the test.
    void hidePresented(const std::shared_ptr<ViewController>& controller, bool animated, std::function<void()> done) override
    {
        dismissals.push_back({controller, animated});
        done();
    }
    void showWindow() override {}
    void showTitle(const std::string&) override {}
    void showTransitionBackground(int, const TransitionOptions::Background&) override {}
    void removeTransitionBackground(int) override {}
};

// The fade a tab change uses: 0.2 s, linear, with no background.
void expectTabFade(const std::optional<TransitionOptions>& transition)
{
    ASSERT_TRUE(transition.has_value());
    EXPECT_DOUBLE_EQ(transition->duration, 0.2);
    EXPECT_EQ(transition->direction, TransitionOptions::Direction::fade);
    EXPECT_EQ(transition->style, TransitionOptions::Curve::linear);
    EXPECT_FALSE(transition->background.has_value());
}

// The open tabs, the storyboard's page and tab switcher, and the window of a connected scene
// showing the first page, with fakes everywhere else.
class TabSwitcher : public ::testing::Test {
protected:
    static constexpr const char* startPageUrl = "file:///usr/share/quorvilander/defaultPage.html";

    // Wires the shared analytics client, the resource URL of the start page and the tutorial flag
    // before anything is built, so the first page loads the start page and no tutorial shows. With
    // connectScene false, the page is set as the window's root by hand and no SceneDelegate owns
    // the window.
    explicit TabSwitcher(bool connectScene = true)
    {
        QuorvilanderAnalytics::setClient(analytics);
        resources->urls["defaultPage.html"] = startPageUrl;
        store.setBool(settings.sawTutorialKey, true);
        auto& storyboard = Storyboard::main();
        storyboard.clear();
        // Both the registered page factory and the initial factory build pages through makePage,
        // so every page here has fake views.
        storyboard.registerFactory<WebContentViewController>([this] { return makePage(); });
        storyboard.setInitialFactory([this] { return makePage(); });
        // Each switcher instantiation replaces tabsView with the new grid, so tabsView always
        // points at the most recently opened switcher's grid.
        storyboard.registerFactory<NavigationTabsViewController>([this] {
            auto view = std::make_unique<FakeTabsView>();
            tabsView = view.get();
            return std::make_shared<NavigationTabsViewController>(std::move(view));
        });
        PageScreens::shared().makeTabSwitcher = []() -> std::shared_ptr<ViewController> {
            return instantiateFromStoryboard<NavigationTabsViewController>();
        };

        auto sceneWindow = std::make_unique<TabsWindow>();
        // window stays a raw pointer to the TabsWindow after its ownership moves to the scene or
        // to looseWindow.
        window = sceneWindow.get();
        if (connectScene) {
            scene->sceneWillConnect(std::move(sceneWindow));
        } else {
            // The window exists but no scene brought it.
            looseWindow = std::move(sceneWindow);
            looseWindow->setRootViewController(makePage());
            looseWindow->makeKeyAndVisible();
        }
    }

    // Releases the scene and the loose window first, so the pages they show let go before the open
    // tabs, the storyboard factories, the page screens and the analytics client are reset.
    ~TabSwitcher() override
    {
        scene.reset();
        looseWindow.reset();
        tabs.currentTabs.clear();
        Storyboard::main().clear();
        PageScreens::shared() = {};
        QuorvilanderAnalytics::setClient(nullptr);
    }

    std::shared_ptr<WebContentViewController> makePage()
    {
        auto page = std::make_shared<WebContentViewController>(std::make_shared<FakePageWebView>(), resources);
        page->setView(std::make_shared<FakeWebContentView>());
        return page;
    }

    // Throws when row is past the end of the open tabs.
    std::shared_ptr<WebContentViewController> page(std::size_t row) const { return tabs.currentTabs.at(row).controller; }
    std::shared_ptr<WebContentViewController> rootPage() const
    {
        return std::dynamic_pointer_cast<WebContentViewController>(window->rootViewController());
    }
    FakePageWebView& webViewOf(const WebContentViewController& page) const
    {
        return static_cast<FakePageWebView&>(*page.contentWebView);
    }

    // Opens the tab switcher from the page on screen, as its tabs button does.
    std::shared_ptr<NavigationTabsViewController> openSwitcher()
    {
        // The page on screen must be a WebContentViewController, or rootPage gives null here.
        rootPage()->tabsTapped();
        if (window->presentedViewControllers().empty())
            return nullptr;
        // The switcher is presented wrapped in a MainNavigationController, with the switcher as
        // its first child; a null return means nothing was presented or the wrapper was of another
        // type.
        auto container = std::dynamic_pointer_cast<MainNavigationController>(window->presentedViewControllers().back());
        return container ? std::dynamic_pointer_cast<NavigationTabsViewController>(container->viewControllers().front())
                         : nullptr;
    }

    // Adds tabs through the switcher until there are `count`; the newest is on screen.
    void openTabs(std::size_t count)
    {
        // Each addTab opens a fresh switcher, because adding closes the one before it.
        while (tabs.currentTabs.size() < count)
            openSwitcher()->addTab();
        // Clears what the setup recorded, so each test sees only its own events and window calls.
        analytics->clear();
        window->roots.clear();
        window->presentations.clear();
        window->dismissals.clear();
    }

    void storeLastPage()
    {
        store.setBool(settings.reopenOnLastPageKey, true);
        HistoryObject last{"Stored", "https://stored.example/", 1000.0};
        // An encoding failure stores an empty string, which would read the same as a forgotten
        // last page.
        store.setString(settings.lastPageKey, encodeHistoryObject(last).value_or(""));
        settings.lastHistoryObject = last;
    }

    std::vector<std::string> events() const { return analytics->eventNames(); }

    // A new page for a new tab has faded in over `previous` as the window's root, joined the open
    // tabs at the front by itself and opened the start page rather than the last page.
    void expectNewTabShownOver(const std::shared_ptr<WebContentViewController>& previous) const
    {
        auto fresh = rootPage();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, previous);
        EXPECT_TRUE(fresh->isNewTab);
        ASSERT_FALSE(window->roots.empty());
        expectTabFade(window->roots.back().transition);
        ASSERT_FALSE(tabs.currentTabs.empty());
        EXPECT_EQ(page(0), fresh);
        // The first load of the new page is the start page, not the stored last page.
        ASSERT_FALSE(webViewOf(*fresh).loads.empty());
        EXPECT_EQ(webViewOf(*fresh).loads.front().url, startPageUrl);
    }

    void expectLastPageForgotten() const
    {
        // Forgetting writes an empty string under the key instead of removing it, so the expected
        // value is an empty optional string and not nullopt.
        EXPECT_EQ(store.stringForKey(settings.lastPageKey), std::optional<std::string>(""));
        EXPECT_FALSE(settings.lastHistoryObject.has_value());
    }

    // These members build in declaration order, so settings exist before the font size, the
    // recognizer and the open tabs that read them. They are destroyed in reverse order after the
    // destructor body has already run.
    testing::ManualMainQueue mainQueue;
    testing::RecordingConsole console;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    FontSizeManager fontSize{settings, DeviceIdiom::phone};
    FontSizeManager::ScopedShared sharedFontSize{fontSize};
    CameraGestureRecognizer recognizer;
    CameraGestureRecognizer::ScopedShared sharedRecognizer{recognizer};
    AppDelegate appDelegate{nullptr};
    std::shared_ptr<testing::RecordingAnalyticsClient> analytics = std::make_shared<testing::RecordingAnalyticsClient>();
    std::shared_ptr<testing::FakeResourceBundle> resources = std::make_shared<testing::FakeResourceBundle>();
    NavigationManager tabs;
    NavigationManager::ScopedShared sharedTabs{tabs};
    // Owned by the switcher that made it; only valid while that switcher lives.
    FakeTabsView* tabsView = nullptr;
    TabsWindow* window = nullptr;
    std::unique_ptr<Window> looseWindow;
    // Declared last, so it is built after every shared object it may reach while connecting.
    std::shared_ptr<SceneDelegate> scene = std::make_shared<SceneDelegate>();
};

TEST_F(TabSwitcher, ShowsItsBarAndOneCardPerOpenTabNewestFirst)
{
    // Three tabs, the newest on screen; rows 0 to 2 run from newest to oldest.
    openTabs(3);
    page(0)->currentTitle = "Third";
    page(2)->currentTitle = "First";
    auto third = std::make_shared<FakeImage>(720, 1280);
    auto first = std::make_shared<FakeImage>(720, 1280);
    page(0)->cachedSnapshot = third;
    page(2)->cachedSnapshot = first;
    // Row 1 has neither a title nor a snapshot.
    page(1)->cachedSnapshot = nullptr;

    auto switcher = openSwitcher();
    ASSERT_NE(switcher, nullptr);
    const NavigationItem& item = switcher->navigationItem();
    EXPECT_EQ(item.title, "Tabs");
    ASSERT_TRUE(item.leftBarButtonItem && item.rightBarButtonItem);
    EXPECT_EQ(item.leftBarButtonItem->title, "OK");
    EXPECT_EQ(item.leftBarButtonItem->style, BarButtonItem::Style::done);
    EXPECT_EQ(item.rightBarButtonItem->systemItem, BarButtonItem::SystemItem::add);
    EXPECT_THAT(tabsView->registered, ElementsAre("WebsiteCollectionViewCell"));

    // The page with no title yet shows "Tab"; the one that never had a snapshot shows none.
    EXPECT_THAT(tabsView->titles(), ElementsAre("Third", "Tab", "First"));
    for (std::size_t row = 0; row < 3; ++row) {
        FakeCell& card = tabsView->card(row);
        EXPECT_EQ(card.indexPath, (IndexPath{0, row}));
        EXPECT_EQ(card.picture.mode, WebsiteCollectionViewCell::ContentMode::scaleAspectFillFromTopLeft);
        // The delegate is held weakly by the card and must be the switcher itself.
        EXPECT_EQ(card.delegate.lock().get(), static_cast<WebsiteCollectionViewCellDelegate*>(switcher.get()));
        EXPECT_EQ(card.radius, 4);
        EXPECT_EQ(card.picture.radius, 4);
        EXPECT_TRUE(card.picture.clips);
    }
    EXPECT_EQ(tabsView->card(0).picture.image, third);
    EXPECT_EQ(tabsView->card(1).picture.image, nullptr);
    EXPECT_EQ(tabsView->card(2).picture.image, first);
    // The keyboard starts on the card of the page that opened the switcher.
    EXPECT_EQ(tabsView->focused, (IndexPath{0, 0}));
}

TEST_F(TabSwitcher, TheTabsButtonSnapshotsThePageBeforeTheSwitcherOpens)
{
    auto picture = std::make_shared<FakeImage>(360, 600);
    // The tabs button takes nextSnapshot from the page's view before presenting, so the single
    // card shows that picture.
    static_cast<FakeWebContentView*>(rootPage()->view())->nextSnapshot = picture;
    openSwitcher();
    EXPECT_EQ(tabsView->card(0).picture.image, picture);
}

TEST_F(TabSwitcher, SelectingACardClosesTheScreenAtOnceAndFadesToThatTabsPage)
{
    openTabs(3);
    auto oldest = page(2);
    auto switcher = openSwitcher();
    analytics->clear();
    // Row 2 is the oldest tab.
    switcher->didTapSelect(IndexPath{0, 2});

    EXPECT_THAT(events(), ElementsAre("switched_tab"));
    ASSERT_EQ(window->dismissals.size(), 1u);
    // Unanimated, so the fade to the new root is the only visible transition.
    EXPECT_FALSE(window->dismissals[0].animated);
    EXPECT_THAT(window->presentedViewControllers(), IsEmpty());
    // The selected page becomes the root directly, without a new page being built.
    EXPECT_EQ(window->rootViewController(), oldest);
    ASSERT_FALSE(window->roots.empty());
    expectTabFade(window->roots.back().transition);
    // Bringing a tab back does not add it again.
    EXPECT_EQ(tabs.currentTabs.size(), 3u);
}

TEST_F(TabSwitcher, OkClosesTheScreenAnimatedAndLeavesThePage)
{
    auto opener = rootPage();
    // okTapped dismisses with animation and leaves the root as it was; the one event is the tabs
    // button's own.
    openSwitcher()->okTapped();
    ASSERT_EQ(window->dismissals.size(), 1u);
    EXPECT_TRUE(window->dismissals[0].animated);
    EXPECT_EQ(window->rootViewController(), opener);
    EXPECT_THAT(events(), ElementsAre("tabs_tapped"));
}

TEST_F(TabSwitcher, ClosingOneOfSeveralTabsRemovesItsCardAndMovesTheLaterOnesUp)
{
    openTabs(3);
    page(0)->currentTitle = "C";
    page(1)->currentTitle = "B";
    page(2)->currentTitle = "A";
    auto closed = page(0);
    auto switcher = openSwitcher();
    analytics->clear();

    // Erasing row 0 closes the newest tab, C, and the grid reloads with the remaining rows.
    tabsView->card(0).eraseButtonTapped();
    EXPECT_THAT(events(), ElementsAre("closed_tab"));
    EXPECT_THAT(tabsView->titles(), ElementsAre("B", "A"));
    // After the reload, the reused card at row 1 carries its new position.
    EXPECT_EQ(tabsView->card(1).indexPath, (IndexPath{0, 1}));
    // The switcher stays on screen while other tabs remain.
    EXPECT_EQ(window->presentedViewControllers().size(), 1u);
    EXPECT_TRUE(std::none_of(tabs.currentTabs.begin(), tabs.currentTabs.end(),
                             [&](const NavigationTab& tab) { return tab.controller == closed; }));

    // The reused first card now carries the first position: erasing it closes "B".
    tabsView->card(0).eraseButtonTapped();
    ASSERT_EQ(tabs.currentTabs.size(), 1u);
    EXPECT_EQ(page(0)->currentTitle, "A");
    EXPECT_THAT(tabsView->titles(), ElementsAre("A"));
}

TEST_F(TabSwitcher, ClosingTheOpenersTabKeepsItOnScreenOutsideTheList)
{
    openTabs(2);
    auto opener = rootPage();
    auto other = page(1);
    auto switcher = openSwitcher();
    // Row 0 is the page the switcher was opened from.
    switcher->didTapErase(IndexPath{0, 0});
    EXPECT_EQ(window->presentedViewControllers().size(), 1u);
    ASSERT_EQ(tabs.currentTabs.size(), 1u);
    EXPECT_EQ(page(0), other);

    // The closed page was still the window's root, so OK returns to it even though it is no longer
    // among the open tabs, and the tab count stays at one.
    switcher->okTapped();
    EXPECT_EQ(window->rootViewController(), opener);
    EXPECT_EQ(tabs.currentTabs.size(), 1u);
}

TEST_F(TabSwitcher, ClosingTheOnlyTabForgetsTheLastPageAndFadesToANewEmptyTab)
{
    storeLastPage();
    auto only = rootPage();
    openSwitcher();
    analytics->clear();

    // With one tab open, erasing its only card empties the open tabs, so the switcher builds a new
    // tab to replace it.
    tabsView->card(0).eraseButtonTapped();

    EXPECT_THAT(events(), ElementsAre("closed_tab", "new_tab"));
    // The stored last page is erased, so the replacement tab cannot reopen it.
    expectLastPageForgotten();
    EXPECT_THAT(window->presentedViewControllers(), IsEmpty());
    ASSERT_EQ(window->dismissals.size(), 1u);
    EXPECT_FALSE(window->dismissals[0].animated);
    // Root transitions are checked against the page that was removed.
    expectNewTabShownOver(only);
    EXPECT_EQ(tabs.currentTabs.size(), 1u);
}

TEST_F(TabSwitcher, AddingATabFadesToANewPageThatStartsOnTheStartPage)
{
    storeLastPage();
    auto opener = rootPage();
    auto switcher = openSwitcher();
    analytics->clear();

    // The stored last page was set up, yet the new tab opens the start page.
    switcher->addTab();

    EXPECT_THAT(events(), ElementsAre("new_tab"));
    ASSERT_EQ(window->dismissals.size(), 1u);
    EXPECT_FALSE(window->dismissals[0].animated);
    expectNewTabShownOver(opener);
    EXPECT_EQ(tabs.currentTabs.size(), 2u);
    // The last page was only skipped, not forgotten.
    EXPECT_NE(store.stringForKey(settings.lastPageKey).value_or(""), "");
}

TEST_F(TabSwitcher, WhenNoPageCanBeMadeAddingOnlyClosesTheScreen)
{
    auto opener = rootPage();
    auto switcher = openSwitcher();
    // From here on the storyboard gives no page, so addTab can only dismiss the switcher.
    Storyboard::main().registerFactory<WebContentViewController>([] { return nullptr; });
    switcher->addTab();
    EXPECT_THAT(window->presentedViewControllers(), IsEmpty());
    EXPECT_EQ(window->rootViewController(), opener);
    EXPECT_EQ(tabs.currentTabs.size(), 1u);
}

TEST_F(TabSwitcher, WithoutUsageDataEverythingHappensWithoutEvents)
{
    // Usage data is turned off before any tab is opened.
    store.setBool(settings.sendUsageDataKey, false);
    openTabs(3);
    openSwitcher()->didTapErase(IndexPath{0, 1});
    openSwitcher()->didTapSelect(IndexPath{0, 1});
    openSwitcher()->addTab();
    // Closes the tabs one by one until only one is left, then closes the last one, which brings a
    // fresh new tab.
    while (tabs.currentTabs.size() > 1)
        openSwitcher()->didTapErase(IndexPath{0, 0});
    openSwitcher()->didTapErase(IndexPath{0, 0});

    EXPECT_THAT(events(), IsEmpty());
    EXPECT_EQ(tabs.currentTabs.size(), 1u);
    // The root is the new tab that replaced the last one closed.
    EXPECT_TRUE(rootPage()->isNewTab);
}

class TabSwitcherWithoutScene : public TabSwitcher {
protected:
    // Runs the whole fixture with a window that no scene owns.
    TabSwitcherWithoutScene() : TabSwitcher(false) {}
};

TEST_F(TabSwitcherWithoutScene, SelectingOrAddingOnlyClosesTheScreen)
{
    auto opener = rootPage();
    // Without a scene, selecting cannot swap the root; it only dismisses, yet it still logs the
    // event.
    openSwitcher()->didTapSelect(IndexPath{0, 0});
    EXPECT_THAT(window->presentedViewControllers(), IsEmpty());
    openSwitcher()->addTab();
    EXPECT_THAT(window->presentedViewControllers(), IsEmpty());
    EXPECT_EQ(window->rootViewController(), opener);
    EXPECT_EQ(tabs.currentTabs.size(), 1u);
    // Events are logged even though no tab was switched or added.
    EXPECT_THAT(events(), ElementsAre("tabs_tapped", "switched_tab", "tabs_tapped", "new_tab"));
}

struct CardSizeCase {
    double windowWidth;
    double side;
};

class TabCardSize : public ::testing::TestWithParam<CardSizeCase> {};

// The side is the window width capped at 360, less 32, floored at zero. For example, 1920 gives
// 360 − 32 = 328, 320 gives 288, and 20 gives −12, which becomes 0.
TEST_P(TabCardSize, IsASquareAsWideAsTheWindowLess32UpToAPhonesWidth)
{
    // A switcher with no view is enough, because the size depends only on the width and not on the
    // row.
    NavigationTabsViewController switcher(nullptr);
    // Rows 0 and 5 must give the same side.
    for (std::size_t row : {0u, 5u})
        EXPECT_DOUBLE_EQ(switcher.sizeForItemAt(IndexPath{0, row}, GetParam().windowWidth), GetParam().side);
}

INSTANTIATE_TEST_SUITE_P(Widths, TabCardSize,
                         ::testing::Values(CardSizeCase{360, 328}, CardSizeCase{320, 288}, CardSizeCase{600, 328},
                                           CardSizeCase{1920, 328}, CardSizeCase{20, 0}));

class RecordingCardDelegate final : public WebsiteCollectionViewCellDelegate {
public:
    void didTapSelect(IndexPath indexPath) override { calls.push_back("select " + std::to_string(indexPath.row)); }
    void didTapErase(IndexPath indexPath) override { calls.push_back("erase " + std::to_string(indexPath.row)); }
    std::vector<std::string> calls;
};

TEST(TabCard, ButtonsReachTheDelegateWithThePositionOfTheLastConfiguration)
{
    testing::ManualMainQueue mainQueue;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    CameraGestureRecognizer recognizer;
    CameraGestureRecognizer::ScopedShared sharedRecognizer{recognizer};
    WebContentViewController page(std::make_shared<FakePageWebView>(), std::make_shared<testing::FakeResourceBundle>());
    FakeCell cell;

    // Without a position or a delegate, the buttons do nothing.
    auto delegate = std::make_shared<RecordingCardDelegate>();
    cell.delegate = delegate;
    // Before the first configureCell the card has no position, so select does nothing.
    cell.selectButtonTapped();
    cell.configureCell(page, IndexPath{0, 4});
    // The card holds the delegate weakly; with it reset, erase reaches no one.
    cell.delegate.reset();
    cell.eraseButtonTapped();
    EXPECT_THAT(delegate->calls, IsEmpty());

    cell.delegate = delegate;
    // Reports row 4, from the configuration above.
    cell.selectButtonTapped();
    // Configuring again replaces the position, so the erase that follows reports row 1.
    cell.configureCell(page, IndexPath{0, 1});
    cell.eraseButtonTapped();
    EXPECT_THAT(delegate->calls, ElementsAre("select 4", "erase 1"));
}

class TabShortcuts : public TabSwitcher {};

TEST_F(TabShortcuts, NewTabFadesInANewEmptyPage)
{
    auto opener = rootPage();
    // openNewTab acts on the scene's window, without any switcher being open.
    openNewTab();
    EXPECT_THAT(events(), ElementsAre("new_tab"));
    expectNewTabShownOver(opener);
    EXPECT_EQ(tabs.currentTabs.size(), 2u);
}

TEST_F(TabShortcuts, CloseTabShowsTheNewestRemainingTab)
{
    openTabs(3);
    auto newest = page(0);
    auto middle = page(1);
    auto oldest = page(2);
    // Makes the middle tab the one on screen.
    openSwitcher()->didTapSelect(IndexPath{0, 1});
    analytics->clear();

    // Closes the tab on screen and shows the newest tab that remains, with a fade.
    closeTabOnScreen();

    EXPECT_THAT(events(), ElementsAre("closed_tab"));
    ASSERT_EQ(tabs.currentTabs.size(), 2u);
    EXPECT_EQ(page(0), newest);
    EXPECT_EQ(page(1), oldest);
    EXPECT_EQ(window->rootViewController(), newest);
    expectTabFade(window->roots.back().transition);
    // The closed page's observation has been cleared.
    EXPECT_FALSE(middle->observation);
}

TEST_F(TabShortcuts, ClosingTheLastTabForgetsTheLastPageAndOpensANewTab)
{
    storeLastPage();
    auto only = rootPage();
    // Closing the only tab runs the same path as erasing its last card: it forgets the last page
    // and brings a new tab.
    closeTabOnScreen();
    EXPECT_THAT(events(), ElementsAre("closed_tab", "new_tab"));
    expectLastPageForgotten();
    expectNewTabShownOver(only);
    EXPECT_EQ(tabs.currentTabs.size(), 1u);
}

TEST_F(TabShortcuts, CloseTabDoesNothingWhileTheRootIsNoPage)
{
    // With a root that is no page, the shortcut logs nothing and closes nothing.
    window->setRootViewController(std::make_shared<ViewController>());
    closeTabOnScreen();
    EXPECT_THAT(events(), IsEmpty());
    EXPECT_EQ(tabs.currentTabs.size(), 1u);
}

// findSceneWindow returns the window of the first connected scene, in connection order, whose
// window is key and visible. This test drives the lookup through its states.
TEST(SceneLookup, TakesTheWindowOfTheFirstSceneThatIsForegroundActive)
{
    testing::ManualMainQueue mainQueue;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    Storyboard::main().clear();

    auto hidden = std::make_shared<SceneDelegate>();
    auto shown = std::make_shared<SceneDelegate>();
    EXPECT_EQ(hidden->activationState(), SceneDelegate::ActivationState::unattached);
    hidden->sceneWillConnect(std::make_unique<TabsWindow>());
    shown->sceneWillConnect(std::make_unique<TabsWindow>());
    // Connecting again with no window leaves the earlier window in place, since shown->window is
    // used below.
    shown->sceneWillConnect(nullptr);
    // The storyboard made no first screen, so neither window has been shown yet.
    EXPECT_EQ(findSceneWindow(), nullptr);
    // A scene whose window was never made visible counts as background.
    EXPECT_EQ(hidden->activationState(), SceneDelegate::ActivationState::background);

    shown->window->makeKeyAndVisible();
    // connectedScenes lists scenes in connection order.
    EXPECT_EQ(SceneDelegate::connectedScenes(), (std::vector{hidden, shown}));
    EXPECT_EQ(findSceneWindow(), shown->window.get());

    // hidden was connected first, so once both are visible it is the one found.
    hidden->window->makeKeyAndVisible();
    EXPECT_EQ(findSceneWindow(), hidden->window.get());
    // Dropping the test's handle takes hidden out of connectedScenes, and the lookup falls back to
    // shown.
    hidden.reset();
    EXPECT_EQ(SceneDelegate::connectedScenes(), (std::vector{shown}));
    EXPECT_EQ(findSceneWindow(), shown->window.get());
}

}  // namespace
}  // namespace quorvilander
