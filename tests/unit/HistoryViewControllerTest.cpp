/*
 * Tests drive HistoryViewController through a fake table view, recording cells and headers, a
 * journaling delegate, a journaling store and a journaling analytics client. All of these share
 * one StepJournal, so the order of view, event, store and delegate steps is checked as one list.
 * openScreen presents a settings container in a fake window and pushes the screen onto it, keeping
 * the steps of loading apart from later ones. draw reads the screen only through its
 * HistoryViewDataSource interface, as the table would, turning each section into header text,
 * height and "title | url" rows. With a ManualMainQueue, a long history shows its first records at
 * once and the rest only after background reading posts to the main queue and the queue is
 * drained.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "analytics/QuorvilanderAnalytics.h"
#include "screens/HistoryViewController.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "support/FakeWindow.h"
#include "support/Fakes.h"
#include "support/ScreenFakes.h"
#include "ui/MainNavigationController.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::StepJournal;

// Converts a UTC calendar hour into seconds relative to the history reference date, which is how
// these records carry their dates. For example, hour 9 adds 9 × 3600 s to the day's midnight
// before the reference offset is subtracted.
double utc(int year, unsigned month, unsigned day, int hour)
{
    using namespace std::chrono;
    const auto at = sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} + hours{hour};
    return duration<double>(at.time_since_epoch()).count() - historyReferenceDateUnixSeconds;
}

class FakeHistoryView final : public HistoryView {
public:
    // dataSource is a reference bound to a fixture field, so setDataSource writes there; the test
    // can then see the screen clearing it even after the view is destroyed.
    FakeHistoryView(StepJournal& journal, const HistoryViewDataSource*& dataSource)
        : dataSource(dataSource), journal_(journal)
    {
    }
    void setDataSource(const HistoryViewDataSource* source) override { dataSource = source; }
    void registerCellNib(std::string_view identifier) override { journal_.add("view register " + std::string(identifier)); }
    void reloadData() override { journal_.add("view reload"); }
    void deselectRow(IndexPath indexPath, bool animated) override
    {
        journal_.add("view deselect " + std::to_string(indexPath.section) + "/" + std::to_string(indexPath.row) +
                     (animated ? " animated" : ""));
    }
    // Keeps the latest value for assertions as well as journaling it.
    void setEmptyStateInFront(bool inFront) override
    {
        emptyStateInFront = inFront;
        journal_.add(inFront ? "view empty state in front" : "view empty state behind");
    }

    // Outlives the view, as the table's widgets can.
    const HistoryViewDataSource*& dataSource;
    bool emptyStateInFront = false;

private:
    StepJournal& journal_;
};

// Fields start as "untouched" so a test can tell whether the screen wrote to the cell at all.
struct RecordingCell final : HistoryTableViewCell {
    void setTitleText(const std::string& text) override { title = text; }
    void setUrlText(const std::string& text) override { url = text; }
    std::string title = "untouched";
    std::string url = "untouched";
};

struct RecordingHeader final : DefaultHeaderTableViewCell {
    void setTitleText(const std::string& text) override { title = text; }
    std::string title = "untouched";
};

struct RecordingDelegate final : HistoryViewControllerDelegate {
    explicit RecordingDelegate(StepJournal& journal) : journal(journal) {}
    void didSelectHistoryURL(const std::string& url) override { journal.add("delegate " + url); }
    StepJournal& journal;
};

// A section as the table draws it: the header text and height, then "title | url" per row.
struct DrawnSection {
    std::string header;
    double headerHeight = 0;
    std::vector<std::string> rows;
    friend bool operator==(const DrawnSection&, const DrawnSection&) = default;
};

// Lets gtest print a DrawnSection in failure messages.
void PrintTo(const DrawnSection& section, std::ostream* out)
{
    *out << section.header << " (" << section.headerHeight << "): " << ::testing::PrintToString(section.rows);
}

// Asks in the table's order: the section count, then for each section its header, height and row
// count, then one cell per row.
std::vector<DrawnSection> draw(const HistoryViewDataSource& source)
{
    std::vector<DrawnSection> sections;
    for (std::size_t section = 0; section < source.numberOfSections(); ++section) {
        RecordingHeader header;
        // For an existing section the screen must fill the header and report true.
        EXPECT_TRUE(source.viewForHeaderInSection(section, &header));
        DrawnSection drawn{header.title, source.heightForHeaderInSection(section), {}};
        for (std::size_t row = 0; row < source.numberOfRowsInSection(section); ++row) {
            RecordingCell cell;
            source.cellForRowAt({section, row}, &cell);
            drawn.rows.push_back(cell.title + " | " + cell.url);
        }
        sections.push_back(std::move(drawn));
    }
    return sections;
}

class HistoryScreen : public ::testing::Test {
protected:
    void SetUp() override { QuorvilanderAnalytics::setClient(analytics); }
    void TearDown() override { QuorvilanderAnalytics::setClient(nullptr); }

    // Appends each encoded record plus the separator straight to the store, bypassing
    // addHistoryObject and its repeat and scheme rules; the dereference assumes every record
    // encodes.
    void storeVisits(const std::vector<HistoryObject>& visits)
    {
        for (const auto& visit : visits)
            store.appendString(settings.historyKey, *encodeHistoryObject(visit) + settings.historySeparator);
    }

    // The screen pushed on the settings screen's container, presented over the page, as the
    // settings screen opens it. The steps of loading go to `loadSteps`; the journal starts empty.
    std::shared_ptr<HistoryViewController> openScreen(bool withDelegate = true, std::size_t firstPageRecords = 500)
    {
        // The screen takes ownership of the view; fakeView stays valid only while the screen
        // lives.
        auto view = std::make_unique<FakeHistoryView>(journal, tableDataSource);
        fakeView = view.get();
        // The formatter is fixed to en_US and UTC, so day headers do not depend on the machine's
        // locale or time zone.
        auto screen = std::make_shared<HistoryViewController>(std::move(view), [] { return DayLabelFormatter("en_US", "UTC"); });
        // The number of records read before the first reload. The default of 500 exceeds every
        // fixture here, so all records load at once.
        screen->firstPageRecords = firstPageRecords;
        if (withDelegate)
            screen->delegate = delegate;
        container = MainNavigationController::create(std::make_shared<testing::JournalingScreen>("settings", window.journal));
        window.present(container, true);
        // Drops the container's presentation steps, so loadSteps holds only what pushing the
        // screen caused.
        journal.clear();
        container->pushViewController(screen, true);
        loadSteps = journal.steps();
        journal.clear();
        return screen;
    }

    StepJournal journal;
    // journal is declared first because the store, analytics client and delegate hold references
    // to it.
    testing::JournalingPreferencesStore store{journal};
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    std::shared_ptr<testing::JournalingAnalyticsClient> analytics = std::make_shared<testing::JournalingAnalyticsClient>(journal);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(journal);
    testing::FakeWindow window;
    std::shared_ptr<MainNavigationController> container;
    FakeHistoryView* fakeView = nullptr;
    const HistoryViewDataSource* tableDataSource = nullptr;
    std::vector<std::string> loadSteps;

    // Morning and evening fall on the same UTC day; may3 falls on the next.
    const HistoryObject may2Morning{"Morning", "https://morning.example/", utc(2024, 5, 2, 9)};
    const HistoryObject may2Evening{"Evening", "https://evening.example/", utc(2024, 5, 2, 22)};
    const HistoryObject may3{"Next day", "https://next.example/", utc(2024, 5, 3, 8)};
};

TEST_F(HistoryScreen, LoadsWithTitleTrashButtonAndTheDaysNewestFirst)
{
    storeVisits({may2Morning, may2Evening, may3});
    auto screen = openScreen();

    EXPECT_EQ(screen->navigationItem().title, "History");
    ASSERT_TRUE(screen->navigationItem().rightBarButtonItem);
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem->systemItem, BarButtonItem::SystemItem::trash);
    EXPECT_THAT(loadSteps,
                ElementsAre("view register DefaultHeaderTableViewCell", "view reload", "view empty state behind"));
    ASSERT_EQ(fakeView->dataSource, screen.get());
    // Newest day first; within a day, the 22h visit comes before the 9h one.
    EXPECT_THAT(draw(*screen), ElementsAre(DrawnSection{"May 3", 44.0, {"Next day | https://next.example/"}},
                                           DrawnSection{"May 2", 44.0,
                                                        {"Evening | https://evening.example/",
                                                         "Morning | https://morning.example/"}}));
}

TEST_F(HistoryScreen, NothingToShowPutsTheEmptyStateInFront)
{
    // Records that do not decode or have no date are not shown.
    store.appendString(settings.historyKey, "not a record<!iEND!i>");
    storeVisits({HistoryObject{"Undated", "https://undated.example/", std::nullopt}});
    auto screen = openScreen();
    EXPECT_EQ(screen->numberOfSections(), 0u);
    EXPECT_TRUE(fakeView->emptyStateInFront);
}

TEST_F(HistoryScreen, ChoosingARowOpensItsAddressInThePageAndClosesTheWholePresentation)
{
    storeVisits({may2Morning, may2Evening, may3});
    auto screen = openScreen();
    ASSERT_EQ(window.presentedViewControllers().size(), 1u);

    // Second section is the older day; second row is the morning visit, since the evening visit
    // sorts first.
    fakeView->onSelectRow(IndexPath{1, 1});

    // Deselect, then the analytics event, then the delegate; afterwards the whole presentation is
    // dismissed.
    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 1/1 animated", "event tapped_history_object",
                                             "delegate https://morning.example/"));
    EXPECT_THAT(window.presentedViewControllers(), IsEmpty());
}

TEST_F(HistoryScreen, WithoutADelegateARowStillClosesThePresentation)
{
    storeVisits({may3});
    auto screen = openScreen(false);
    // Without a delegate, the same steps happen except the delegate call.
    screen->didSelectRowAt({0, 0});
    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 0/0 animated", "event tapped_history_object"));
    EXPECT_THAT(window.presentedViewControllers(), IsEmpty());
}

TEST_F(HistoryScreen, RequestsForSectionsAndRowsThatDoNotExistChangeNothing)
{
    storeVisits({may2Morning, may3});
    auto screen = openScreen();

    RecordingCell cell;
    // An out-of-range row and an out-of-range section both leave the cell untouched, and a null
    // cell is ignored; headers report false for a missing section or a null header.
    screen->cellForRowAt({0, 1}, &cell);
    screen->cellForRowAt({7, 0}, &cell);
    EXPECT_EQ(cell.title, "untouched");
    screen->cellForRowAt({0, 0}, nullptr);
    RecordingHeader header;
    EXPECT_FALSE(screen->viewForHeaderInSection(2, &header));
    EXPECT_FALSE(screen->viewForHeaderInSection(0, nullptr));
    EXPECT_EQ(header.title, "untouched");
    EXPECT_EQ(screen->numberOfRowsInSection(2), 0u);

    journal.clear();
    // Out-of-range selections still deselect and log the event, but call no delegate and keep the
    // presentation open.
    screen->didSelectRowAt({0, 5});
    screen->didSelectRowAt({9, 0});
    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 0/5 animated", "event tapped_history_object",
                                             "view deselect 9/0 animated", "event tapped_history_object"));
    EXPECT_EQ(window.presentedViewControllers().size(), 1u);
}

TEST_F(HistoryScreen, AnswersFromTheModelOfTheLastReloadWhileTheStoreGrows)
{
    storeVisits({may2Morning});
    auto screen = openScreen();
    // A page still loading behind the screen keeps recording; the table is not reloaded.
    storeVisits({may3, may2Evening});
    EXPECT_THAT(draw(*screen), ElementsAre(DrawnSection{"May 2", 44.0, {"Morning | https://morning.example/"}}));

    // reloadData reads the store again, and now two days appear.
    screen->reloadData();
    EXPECT_EQ(screen->numberOfSections(), 2u);
}

TEST_F(HistoryScreen, ALongHistoryShowsItsNewestPageAtOnceAndTheRestOnceRead)
{
    testing::ManualMainQueue queue;
    storeVisits({may2Morning, may2Evening, may3});
    // With a first page of 2 records, the two newest records show at once.
    auto screen = openScreen(true, 2);
    // The page ends inside May 2: its older visit comes with the rest.
    EXPECT_THAT(draw(*screen), ElementsAre(DrawnSection{"May 3", 44.0, {"Next day | https://next.example/"}},
                                           DrawnSection{"May 2", 44.0, {"Evening | https://evening.example/"}}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls for up to 10 s until the background read has posted its work and drain runs at least
    // one task.
    while (queue.drain() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The posted completion reloads the view once, with the full model.
    EXPECT_THAT(journal.steps(), ElementsAre("view reload", "view empty state behind"));
    EXPECT_THAT(draw(*screen), ElementsAre(DrawnSection{"May 3", 44.0, {"Next day | https://next.example/"}},
                                           DrawnSection{"May 2", 44.0,
                                                        {"Evening | https://evening.example/",
                                                         "Morning | https://morning.example/"}}));
}

TEST_F(HistoryScreen, ClearingWhileTheRestIsReadLeavesNothingOfTheOldHistory)
{
    testing::ManualMainQueue queue;
    storeVisits({may2Morning, may2Evening, may3});
    auto screen = openScreen(true, 1);
    // Give the reading time to finish and post what it read, then clear.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen->deleteHistory();
    queue.drain();
    EXPECT_EQ(screen->numberOfSections(), 0u);
    EXPECT_EQ(fakeView->emptyStateInFront, true);
}

TEST_F(HistoryScreen, TheTrashButtonClearsTheHistoryAtOnceAndShowsTheEmptyState)
{
    storeVisits({may2Morning, may3});
    // The last page is set in memory and in the store, to check that clearing history leaves both.
    settings.lastHistoryObject = may3;
    store.setString(settings.lastPageKey, *encodeHistoryObject(may3));
    auto screen = openScreen();

    screen->navigationItem().rightBarButtonItem->action();

    // Order: the event, then the store emptied, then the reload, then the empty state in front.
    EXPECT_THAT(journal.steps(), ElementsAre("event cleared_history", "set QUORVILANDER_HISTORY=\"\"", "view reload",
                                             "view empty state in front"));
    EXPECT_EQ(screen->numberOfSections(), 0u);
    EXPECT_THAT(settings.historyObjects(), IsEmpty());
    // The last page is not history: it stays, in memory and in the store.
    EXPECT_EQ(settings.lastHistoryObject, may3);
    EXPECT_EQ(settings.lastPage(), may3);
    // The screen stays open.
    EXPECT_EQ(window.presentedViewControllers().size(), 1u);
}

TEST_F(HistoryScreen, WithoutConsentNoEventButEverythingElseHappens)
{
    // With consent off, no event step appears, while every other step keeps its order.
    store.setBool(settings.sendUsageDataKey, false);
    storeVisits({may3});
    auto screen = openScreen();
    screen->didSelectRowAt({0, 0});
    screen->deleteHistory();
    EXPECT_THAT(journal.steps(), ElementsAre("view deselect 0/0 animated", "delegate https://next.example/",
                                             "set QUORVILANDER_HISTORY=\"\"", "view reload",
                                             "view empty state in front"));
}

TEST_F(HistoryScreen, AScreenThatGoesStopsItsTableAsking)
{
    storeVisits({may3});
    auto screen = openScreen();
    ASSERT_EQ(tableDataSource, screen.get());
    // Pop, then drop the last reference; destroying the screen clears the table's data source,
    // seen through the fake view's reference that outlives it.
    container->popViewController(false);
    screen.reset();
    EXPECT_EQ(tableDataSource, nullptr);
}

}  // namespace
}  // namespace quorvilander
