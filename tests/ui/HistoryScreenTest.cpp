/*
 * Tests the history screen inside the running app. Visits are encoded into the settings store, and
 * the history controller is pushed inside a navigation container that is presented over the page.
 * Its GTK list view and empty-state status page are then found in the widget tree. Each test
 * stores its visits before opening the screen. It then checks the day headers and their order, the
 * accessible labels, what activating a row or a header does, the trash button, and that a very
 * long history keeps few row widgets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "linux/ui/GtkNavigationContainerView.h"
#include "linux/ui/GtkWindowHost.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/DayLabelFormatter.h"
#include "screens/HistoryViewController.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "support/RunningAppTest.h"
#include "support/UiTest.h"
#include "ui/MainNavigationController.h"
#include "ui/Storyboard.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;


// Depth-first walk in tree order that appends the text of each visible label.
void collectLabels(GtkWidget* widget, std::vector<std::string>& texts)
{
    // A hidden widget ends the walk for its whole branch, so labels inside hidden parts are never
    // collected.
    if (!gtk_widget_get_visible(widget))
        return;
    if (GTK_IS_LABEL(widget))
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        collectLabels(child, texts);
}

// The texts the list shows, item by item from the top, as far as it has made items.
std::vector<std::string> listTexts(GtkListView* list)
{
    std::vector<std::string> texts;
    collectLabels(GTK_WIDGET(list), texts);
    return texts;
}

// Counts only the list view's direct children, the row widgets it has made, not the labels inside
// them.
std::size_t itemWidgetCount(GtkListView* list)
{
    std::size_t count = 0;
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(list)); child; child = gtk_widget_get_next_sibling(child))
        ++count;
    return count;
}


// Keeps each URL the screen reports as chosen, in order, so a test can tell which row was
// activated and that a header reported nothing.
struct RecordingDelegate final : HistoryViewControllerDelegate {
    void didSelectHistoryURL(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

// A history date for a local wall-clock time on a day in 2024.
double localDate(int month, int day, int hour)
{
    // Built in the local time zone, so 9:00 and 22:00 on May 2 fall on one local day. The result
    // counts seconds from historyReferenceDateUnixSeconds rather than from the Unix epoch.
    GDateTime* local = g_date_time_new_local(2024, month, day, hour, 0, 0);
    const double date = static_cast<double>(g_date_time_to_unix(local)) - historyReferenceDateUnixSeconds;
    g_date_time_unref(local);
    return date;
}

class HistoryScreenUi : public testing::RunningAppTest {
protected:
    // Replaces any stored history with one string in which every encoded visit is followed by the
    // separator, so two visits give "A<sep>B<sep>".
    void storeVisits(const std::vector<HistoryObject>& visits)
    {
        SettingsManager& settings = SettingsManager::shared();
        std::string text;
        for (const auto& visit : visits)
            text += *encodeHistoryObject(visit) + settings.historySeparator;
        settings.userDefaults.setString(settings.historyKey, text);
    }

    // The history pushed over a stand-in of the settings screen, presented over the page.
    void openHistory()
    {
        history = instantiateFromStoryboard<HistoryViewController>();
        ASSERT_TRUE(history);
        history->delegate = delegate;
        // The container's root is a plain ViewController and the history is pushed on top of it,
        // so the history is second in the stack.
        container = MainNavigationController::create(std::make_shared<ViewController>());
        Window::current()->present(container, false);
        container->pushViewController(history, false);
        GtkWidget* root = linux_host::ScreenWidget::widgetFor(history);
        ASSERT_TRUE(root);
        // Both the list and the status page must exist under the history's root widget, whichever
        // of them is showing.
        list = GTK_LIST_VIEW(testing::findDescendant(root, GTK_TYPE_LIST_VIEW));
        emptyState = testing::findDescendant(root, ADW_TYPE_STATUS_PAGE);
        ASSERT_TRUE(list && emptyState);
        // Waits for either one to be mapped, because which one shows depends on whether there are
        // visits. It then gives the main loop another 100 ms before tests read the list.
        ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(list)) || gtk_widget_get_mapped(emptyState); }));
        testing::runFor(std::chrono::milliseconds(100));
    }

    // Mapped rather than merely visible, so this is true only while the status page is actually on
    // screen.
    bool emptyStateShown() const { return gtk_widget_get_mapped(emptyState); }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<HistoryViewController> history;
    std::shared_ptr<MainNavigationController> container;
    GtkListView* list = nullptr;
    GtkWidget* emptyState = nullptr;

    // The two May 2 visits, 13 hours apart, share one day header; may3 gets the header of the next
    // day.
    const HistoryObject may2Morning{"Morning paper", "https://morning.example/news", localDate(5, 2, 9)};
    const HistoryObject may2Evening{"Evening recipes", "https://evening.example/recipes", localDate(5, 2, 22)};
    const HistoryObject may3{"Train times", "https://trains.example/times", localDate(5, 3, 8)};
};

TEST_F(HistoryScreenUi, ShowsADayHeaderThenItsVisitsNewestFirst)
{
    storeVisits({may2Morning, may2Evening, may3});
    openHistory();

    const DayLabelFormatter labels;
    // Newest day first, and within a day the newest visit first, so evening comes before morning.
    // Each visit shows its title and then its URL.
    EXPECT_THAT(listTexts(list),
                ElementsAre(labels.dayLabel(*may3.date), may3.title, may3.url, labels.dayLabel(*may2Morning.date),
                            may2Evening.title, may2Evening.url, may2Morning.title, may2Morning.url));
    EXPECT_FALSE(emptyStateShown());
    // Each day header is 44 px high, once the list has been laid out (a busy machine takes a while).
    GtkWidget* firstItem = nullptr;
    // The height is zero until the list is laid out, so the test waits for it before checking 44
    // <= height < 56.
    ASSERT_TRUE(testing::runUntil([&] {
        firstItem = gtk_widget_get_first_child(GTK_WIDGET(list));
        return firstItem && gtk_widget_get_height(firstItem) > 0;
    }));
    EXPECT_GE(gtk_widget_get_height(firstItem), 44);
    EXPECT_LT(gtk_widget_get_height(firstItem), 56);
    testing::waitForPaint(GTK_WIDGET(app.window()));
    EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(app.window()), "history").empty());
}

TEST_F(HistoryScreenUi, ScreenReadersReadEachRowByItsPageAndEachHeaderByItsDay)
{
    storeVisits({may2Morning, may3});
    openHistory();
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_first_child(GTK_WIDGET(list)) != nullptr; }));

    // The list's own row widgets, in order: day, visit, day, visit.
    std::vector<GtkAccessible*> rows;
    // Only children that have a child of their own count as rows.
    for (GtkWidget* row = gtk_widget_get_first_child(GTK_WIDGET(list)); row; row = gtk_widget_get_next_sibling(row))
        if (gtk_widget_get_first_child(row))
            rows.push_back(GTK_ACCESSIBLE(row));
    ASSERT_EQ(rows.size(), 4u);
    const DayLabelFormatter labels;
    const std::pair<std::string, std::string> expected[] = {
        {labels.dayLabel(*may3.date), ""}, {may3.title, may3.url},
        {labels.dayLabel(*may2Morning.date), ""}, {may2Morning.title, may2Morning.url}};
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(expected[index].first);
        // gtk_test_accessible_check_property returns NULL when the property matches and a message
        // otherwise, which the expectation prints. Headers are expected to have an empty
        // description.
        g_autofree char* label = gtk_test_accessible_check_property(rows[index], GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                                    expected[index].first.c_str());
        EXPECT_EQ(label, nullptr) << label;
        g_autofree char* description = gtk_test_accessible_check_property(
            rows[index], GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, expected[index].second.c_str());
        EXPECT_EQ(description, nullptr) << description;
    }
}

TEST_F(HistoryScreenUi, ChoosingARowOpensItInThePageAndClosesThePresentation)
{
    storeVisits({may2Morning, may2Evening, may3});
    openHistory();
    // Items: header May 3, Train times, header May 2, Evening recipes, Morning paper.
    gtk_widget_activate_action(GTK_WIDGET(list), "list.activate-item", "u", 4u);
    EXPECT_THAT(delegate->urls, ElementsAre(may2Morning.url));
    ASSERT_TRUE(testing::runUntil([] { return Window::current()->presentedViewControllers().empty(); }));

    // A header is not a row: activating it does nothing.
    delegate->urls.clear();
    // The previous choice closed the presentation, so the screen is opened again before its header
    // is activated.
    openHistory();
    gtk_widget_activate_action(GTK_WIDGET(list), "list.activate-item", "u", 0u);
    EXPECT_THAT(delegate->urls, IsEmpty());
    // The presentation stays open after a header is activated.
    EXPECT_EQ(Window::current()->presentedViewControllers().size(), 1u);
}

TEST_F(HistoryScreenUi, TheTrashButtonEmptiesTheListAndShowsTheEmptyState)
{
    storeVisits({may2Morning, may3});
    openHistory();
    // The trash button is the right button of the navigation container's bar, not a widget of the
    // history screen.
    auto* bar = linux_host::GtkNavigationContainerView::fromWidget(linux_host::ScreenWidget::widgetFor(container));
    ASSERT_TRUE(bar && bar->rightButton());
    gtk_widget_activate(bar->rightButton());

    ASSERT_TRUE(testing::runUntil([&] { return emptyStateShown(); }));
    // Both the list's model and the stored history must be empty.
    EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(gtk_list_view_get_model(list))), 0u);
    EXPECT_THAT(SettingsManager::shared().historyObjects(), IsEmpty());
    testing::waitForPaint(GTK_WIDGET(app.window()));
    EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(app.window()), "history-empty").empty());
}

// GtkListView (GTK 4.8) keeps about 200 items around what is on screen, whatever the list's length.
constexpr std::size_t recycledItemLimit = 250;

TEST_F(HistoryScreenUi, AHundredThousandVisitsKeepABoundedNumberOfRowWidgets)
{
    std::vector<HistoryObject> visits;
    const double start = localDate(1, 1, 12);
    for (int i = 0; i < 100000; ++i)
        visits.push_back({"Page " + std::to_string(i), "https://example.org/" + std::to_string(i), start + i * 300.0});
    storeVisits(visits);

    const auto before = std::chrono::steady_clock::now();
    openHistory();
    const auto opened = std::chrono::steady_clock::now() - before;
    // The newest visit, Page 99999, is at the top, so it is made without scrolling.
    EXPECT_THAT(listTexts(list), ::testing::Contains("Page 99999"));
    EXPECT_LT(itemWidgetCount(list), recycledItemLimit);

    // To the end: the oldest visit is drawn, still with as few widgets.
    GtkAdjustment* scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(list));
    // A single jump to the upper bound may not bring Page 0 into the list, so the jump repeats, at
    // most 50 times at 50 ms each, until Page 0 appears.
    for (int step = 0; step < 50 && !::testing::Matches(::testing::Contains("Page 0"))(listTexts(list)); ++step) {
        gtk_adjustment_set_value(scroll, gtk_adjustment_get_upper(scroll));
        testing::runFor(std::chrono::milliseconds(50));
    }
    EXPECT_THAT(listTexts(list), ::testing::Contains("Page 0"));
    EXPECT_LT(itemWidgetCount(list), recycledItemLimit);
    // The opening time is only printed; no expectation checks it.
    std::printf("opening 100000 visits took %lld ms \n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(opened).count()));
}

}  // namespace
}  // namespace quorvilander
