/*
 * Runs the real application in this process against isolated XDG folders and a recorded console,
 * and checks what it does at launch, on later launches and at each way of ending. The AppLaunch
 * fixture installs a recording URL opener before any app exists and clears it only after the app
 * has been destroyed. Each test writes preferences through the shared settings store first and
 * then calls launch, which registers and presents the app and waits until its window is mapped.
 * The parameterised suites reuse the fixture, one for each kind of damaged store file and one for
 * each way of ending the app.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <adwaita.h>

#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "BuildConfig.h"
#include "browser/FontSizeManager.h"
#include "linux/app/QuorvilanderApplication.h"
#include "linux/ui/GtkWindowHost.h"
#include "linux/ui/ScreenWidget.h"
#include "platform/UrlOpener.h"
#include "screens/TutorialViewController.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "storage/SqlitePreferencesStore.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"
#include "ui/Window.h"
#include "ui/WindowGeometry.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;
using linux_host::QuorvilanderApplication;

// Reads every line of the file without its line ending; a missing file gives an empty vector,
// because the stream fails and getline never succeeds.
std::vector<std::string> linesOf(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Keeps every URI given to open instead of opening it. canOpen refuses only "appstream:" URIs, and
// only while softwareCentre is false: "appstream:x" with softwareCentre false gives !(true &&
// true), which is false, while any other URI is always reported as openable.
class RecordingUrlOpener final : public UrlOpener {
public:
    void open(const std::string& uri) override { opened.push_back(uri); }
    bool canOpen(const std::string& uri) const override { return !(uri.starts_with("appstream:") && !softwareCentre); }
    std::vector<std::string> opened;
    bool softwareCentre = true;
};

// The real app in this process, on a store of its own. The store is prepared before the app starts.
class AppLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A display is checked for first, because every test maps real GTK widgets.
        testing::requireDisplay();
        // Installed before launch, so the app created later finds the recording opener rather than
        // a real one.
        setSharedUrlOpener(opener);
    }
    void TearDown() override
    {
        // The app is destroyed before its opener is cleared, so the app is gone before the opener
        // is taken away.
        app.reset();
        setSharedUrlOpener(nullptr);
    }

    // The shared settings store: values set here before launch are the ones the app starts with,
    // and values read here after launch are what the app has written.
    PreferencesStore& store() { return SettingsManager::shared().userDefaults; }

    // Fatal assertions in this void helper return from launch only, not from the calling test; the
    // test then goes on and fails at its next check of app or window.
    void launch(std::optional<std::string> address = std::nullopt)
    {
        app = std::make_unique<QuorvilanderApplication>(QuorvilanderApplication::Instance::separate);
        // Registration must succeed before present, or present has no registered application to
        // show a window in.
        ASSERT_TRUE(g_application_register(G_APPLICATION(app->gtkApplication()), nullptr, nullptr));
        app->present(address);
        ASSERT_NE(app->window(), nullptr);
        // Waits until the window is mapped, so searches of content() below run on widgets that
        // have really been shown.
        ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(app->window())); }));
    }

    // The window's top child widget; all widget searches start from it.
    GtkWidget* content() const { return gtk_window_get_child(app->window()); }
    std::shared_ptr<ViewController> root() const { return app->sceneDelegate().window->rootViewController(); }

    // Matches whole lines exactly, so "App run count is : 1" does not match a line that ends in
    // 10.
    bool consoleHas(const std::string& line) const
    {
        auto lines = console.lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Members are built in declaration order, so the isolated XDG folders exist before anything
    // else, and they are destroyed last, after the app.
    testing::IsolatedXdg xdg;
    testing::RecordingConsole console;
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    std::unique_ptr<QuorvilanderApplication> app;
};

TEST_F(AppLaunch, TheFirstLaunchShowsTheTutorialAndClosingItShowsThePageInTheSameWindow)
{
    // The event log sits in the isolated state folder, so a fresh test starts with no log at all.
    const auto eventLog = xdg.stateHome() / "quorvilander" / "events.jsonl";
    launch();
    // The launch is counted once the first screen has been drawn, not before.
    EXPECT_TRUE(testing::runUntil([&] { return consoleHas("App run count is : 1"); }, 10s));
    auto tutorial = std::dynamic_pointer_cast<TutorialViewController>(root());
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(app->webView(), nullptr);
    GtkWindow* window = app->window();
    // The tutorial allows portrait only; the end of the test checks that every orientation is
    // allowed once the page is shown.
    EXPECT_EQ(app->appDelegate().supportedInterfaceOrientations(), InterfaceOrientationMask::portrait);

    auto* carousel = ADW_CAROUSEL(testing::findWidget(content(), [](GtkWidget* w) { return ADW_IS_CAROUSEL(w); }));
    ASSERT_NE(carousel, nullptr);
    // Waits for the carousel to be given a width, so the scrolls below run on a laid-out carousel.
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_width(GTK_WIDGET(carousel)) > 0; }));
    // Index of the final page, counted from zero: four pages give last = 3, and the scroll below
    // goes first to page 2.
    const unsigned last = adw_carousel_get_n_pages(carousel) - 1;
    // Nothing about the use of the app is written before its privacy words were on screen.
    adw_carousel_scroll_to(carousel, adw_carousel_get_nth_page(carousel, last - 1), FALSE);
    ASSERT_TRUE(testing::runUntil([&] { return adw_carousel_get_position(carousel) == last - 1; }));
    // Gives a write that could happen a chance to reach the disk before its absence is checked.
    testing::runFor(300ms);
    EXPECT_FALSE(std::filesystem::exists(eventLog));
    adw_carousel_scroll_to(carousel, adw_carousel_get_nth_page(carousel, last), FALSE);
    ASSERT_TRUE(testing::runUntil([&] { return adw_carousel_get_position(carousel) == last; }));
    // Exactly two lines, in this order, once the last page has been reached.
    EXPECT_THAT(linesOf(eventLog), ::testing::ElementsAre(::testing::HasSubstr("\"participating_tests\""),
                                                                     ::testing::HasSubstr("\"started_tutorial\"")));
    // Behind the tutorial the page has been made and loads, in the window but out of sight: drawn
    // by nobody, and out of reach of the pointer and the keyboard.
    std::shared_ptr<ViewController> prepared;
    // The assignment inside the lambda keeps the page that was found once the wait succeeds.
    ASSERT_TRUE(testing::runUntil([&] { return (prepared = app->sceneDelegate().preparedPage()) != nullptr; }, 10s));
    // The GTK widget that shows the prepared view controller.
    GtkWidget* preparedWidget = linux_host::ScreenWidget::widgetFor(prepared);
    ASSERT_NE(preparedWidget, nullptr);
    EXPECT_TRUE(gtk_widget_is_ancestor(preparedWidget, GTK_WIDGET(window)));
    EXPECT_TRUE(gtk_widget_get_mapped(preparedWidget)) << "mapped, so that the engine draws the page";
    EXPECT_EQ(gtk_widget_get_opacity(preparedWidget), 0.0);
    EXPECT_FALSE(gtk_widget_get_can_target(preparedWidget));
    EXPECT_FALSE(gtk_widget_get_can_focus(preparedWidget));
    EXPECT_EQ(app->webView(), nullptr) << "the tutorial is the screen on show";
    GtkWidget* close = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        GtkWidget* text = testing::findWithText(content(), "Start Browsing");
        // The text is found on a label inside the button, so the search walks up to the enclosing
        // GtkButton.
        close = text ? gtk_widget_get_ancestor(text, GTK_TYPE_BUTTON) : nullptr;
        return close && gtk_widget_get_mapped(close);
    }, 5s));
    // gtk_widget_activate returns false when the widget has no activation, so the assert also
    // checks that this really is a button.
    ASSERT_TRUE(gtk_widget_activate(close));
    ASSERT_TRUE(testing::runUntil([&] { return app->webView() != nullptr; }, 5s));

    // Closing the tutorial records that it has been seen, so the next launch starts on the page.
    EXPECT_TRUE(store().boolForKey("SAW_TUTORIAL"));
    EXPECT_EQ(app->window(), window) << "the same window shows the page";
    EXPECT_FALSE(app->windowHost()->rootTransition().running) << "the page replaces the tutorial without animation";
    // The page made behind the tutorial is the one shown, in sight and within reach.
    EXPECT_EQ(root(), prepared);
    // The prepared slot is emptied once its page has become the root.
    EXPECT_EQ(app->sceneDelegate().preparedPage(), nullptr);
    EXPECT_EQ(gtk_widget_get_opacity(preparedWidget), 1.0);
    EXPECT_TRUE(gtk_widget_get_can_target(preparedWidget));
    EXPECT_TRUE(gtk_widget_get_can_focus(preparedWidget));
    ASSERT_TRUE(testing::waitUntilLoaded(app->webView()));
    EXPECT_TRUE(gtk_widget_is_ancestor(GTK_WIDGET(app->webView()), GTK_WIDGET(window)));
    EXPECT_EQ(app->appDelegate().supportedInterfaceOrientations(), InterfaceOrientationMask::all)
        << "every orientation while the page is on screen";
}

TEST_F(AppLaunch, WithUsageDataOffNothingIsWrittenToTheEventLog)
{
    // The tutorial is marked as seen so that this launch goes straight to the page.
    store().setBool("SAW_TUTORIAL", true);
    store().setBool("SEND_USAGE_DATA", false);
    launch();
    // Waits until the page has finished loading, so anything the page would log has had its chance
    // before the app quits.
    ASSERT_TRUE(testing::runUntil([&] { return app->webView() && !webkit_web_view_is_loading(app->webView()); }));
    // Quits through the application's "quit" action, the one the Ctrl+Q test below checks.
    g_action_group_activate_action(G_ACTION_GROUP(app->gtkApplication()), "quit", nullptr);
    testing::runFor(300ms);
    // The whole app folder in the state home is checked, not just the log, so no file of any kind
    // may have been written there.
    EXPECT_FALSE(std::filesystem::exists(xdg.stateHome() / "quorvilander"));
}

// One way of leaving an unusable store file, named for the test's name, its printed form and its
// screenshot file.
struct StoreDamage {
    const char* name;
    // Leaves a file at the store's place that this version cannot use.
    void (*arrange)(const std::filesystem::path& file);
    // Words the notice must hold, given the store's file and the folder it is in.
    std::vector<std::string> (*expectedWords)(const std::filesystem::path& file);
};

// Lets googletest print the case by its name instead of its raw bytes.
void PrintTo(const StoreDamage& damage, std::ostream* out) { *out << damage.name; }

class DamagedStoreLaunch : public AppLaunch, public ::testing::WithParamInterface<StoreDamage> {};

TEST_P(DamagedStoreLaunch, StartsAndTellsTheUserOnceWhereTheOldFileIs)
{
    const auto file = standardPreferencesPath();
    // The fresh XDG folders have no store folder yet, so it is created before the bad file is
    // written into it.
    std::filesystem::create_directories(file.parent_path());
    GetParam().arrange(file);

    launch();
    // A phone-sized window, 360 by 720, for the notice and its screenshot.
    ASSERT_TRUE(testing::resizeWindowContent(app->window(), 360, 720));
    GtkWidget* notice = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        notice = testing::findWidget(content(), [](GtkWidget* widget) {
            return GTK_IS_LABEL(widget) && std::string(gtk_label_get_text(GTK_LABEL(widget))).starts_with("Your settings");
        });
        return notice && gtk_widget_get_mapped(notice);
    }, 5s));
    const std::string words = gtk_label_get_text(GTK_LABEL(notice));
    for (const std::string& expected : GetParam().expectedWords(file))
        EXPECT_THAT(words, ::testing::HasSubstr(expected));
    // Lets the notice finish appearing before the screenshot; the path of the saved picture is
    // printed.
    testing::runFor(1s);
    std::printf("screenshot: %s\n",
                testing::saveScreenshot(content(), std::string("store-notice-") + GetParam().name).c_str());

    // Once: a screen shown later does not bring it back.
    auto tutorial = std::dynamic_pointer_cast<TutorialViewController>(root());
    ASSERT_NE(tutorial, nullptr) << "the app starts as on a first run";
    // Closes the tutorial directly on its controller rather than through its button.
    tutorial->closeTapped();
    ASSERT_TRUE(testing::runUntil([&] { return app->webView() != nullptr; }, 5s));
    // Counts the mapped notices once the page has replaced the tutorial: one means the notice is
    // still on screen a single time, and a second copy shown by the page would make it two.
    int shown = 0;
    for (GtkWidget* label : testing::findWidgets(content(), [](GtkWidget* widget) {
             return GTK_IS_LABEL(widget) && std::string(gtk_label_get_text(GTK_LABEL(widget))).starts_with("Your settings");
         }))
        shown += gtk_widget_get_mapped(label) ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

// Returns the path of an entry whose name starts with the prefix, skipping SQLite's -wal and -shm
// companion files; it returns an empty string when there is none, and the last match found when
// there are several, in the directory's unspecified order.
std::string onlyEntryStartingWith(const std::filesystem::path& folder, const std::string& prefix)
{
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm"))
            found = entry.path().string();
    }
    return found;
}

// Each case's name becomes the suffix of its test name, so the runs appear as .../Damaged and
// .../NewerVersion.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStoreLaunch,
    ::testing::Values(
        StoreDamage{"Damaged",
                    [](const std::filesystem::path& file) { std::ofstream(file) << "not the bytes of a database\n"; },
                    [](const std::filesystem::path& file) {
                        const std::string kept = onlyEntryStartingWith(file.parent_path(), "preferences.sqlite3.damaged-");
                        // The notice must name the path where the damaged file now lies, found
                        // here by its "damaged-" prefix.
                        EXPECT_FALSE(kept.empty()) << "the damaged file was moved aside";
                        return std::vector<std::string>{"could not be read", "kept at " + kept};
                    }},
        StoreDamage{"NewerVersion",
                    [](const std::filesystem::path& file) {
                        // A real store is written first so that the file is a valid database, and
                        // then raw SQLite raises its user_version to 9; the words expected below
                        // treat this as a file from a newer version.
                        SqlitePreferencesStore(file).setBool("SAW_TUTORIAL", false);
                        sqlite3* db = nullptr;
                        sqlite3_open(file.c_str(), &db);
                        sqlite3_exec(db, "PRAGMA user_version = 9", nullptr, nullptr, nullptr);
                        sqlite3_close(db);
                    },
                    [](const std::filesystem::path& file) {
                        // A newer file is left where it was, so the notice names the store's own
                        // path and warns that changes made now are lost.
                        return std::vector<std::string>{"newer version", "as they are at " + file.string(),
                                                        "Changes you make now are lost"};
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppLaunch, TheSecondLaunchOffersToRateTheAppInAToastAboveThePagesBar)
{
    // The store says the app has been opened once before, so this launch is the second one.
    store().setInteger("APP_OPENED_COUNT_2", 1);
    store().setBool("SAW_TUTORIAL", true);
    launch();
    ASSERT_TRUE(testing::resizeWindowContent(app->window(), 360, 640));
    GtkWidget* rate = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        rate = testing::findWithText(content(), "Rate");
        return rate && gtk_widget_get_mapped(rate) && testing::findWithText(content(), "Enjoying Quorvilander?");
    }, 5s));
    // On this launch the count line is not printed, but the stored count still goes up to 2.
    EXPECT_FALSE(consoleHas("App run count is : 2"));
    EXPECT_EQ(store().integerForKey("APP_OPENED_COUNT_2"), 2);
    // Waits for the page to finish loading, so the screenshot shows the page under the toast.
    ASSERT_TRUE(testing::runUntil([&] { return app->webView() && !webkit_web_view_is_loading(app->webView()); }));
    testing::runFor(1s);
    std::printf("screenshot: %s\n", testing::saveScreenshot(content(), "review-toast").c_str());

    // The toast leaves the page's bar of buttons free.
    GtkWidget* bar = testing::findWidget(content(), [](GtkWidget* widget) {
        return gtk_widget_has_css_class(widget, "page-bottom-bar") && gtk_widget_get_mapped(widget);
    });
    // The toast's own widget, looked up by its type name as an ancestor of the Rate button.
    GtkWidget* toast = gtk_widget_get_ancestor(rate, g_type_from_name("AdwToastWidget"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(toast, nullptr);
    graphene_rect_t barBounds, toastBounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(bar, content(), &barBounds));
    ASSERT_TRUE(gtk_widget_compute_bounds(toast, content(), &toastBounds));
    // y grows downwards, so the toast's bottom edge must be at or above the top of the bar.
    EXPECT_LE(toastBounds.origin.y + toastBounds.size.height, barBounds.origin.y);

    ASSERT_TRUE(gtk_widget_activate(rate));
    ASSERT_TRUE(testing::runUntil([&] { return !opener->opened.empty(); }, 3s));
    // With a software centre, Rate opens the app's appstream entry and nothing else.
    EXPECT_THAT(opener->opened, ::testing::ElementsAre("appstream:org.quorvilander.Browser"));
}

TEST_F(AppLaunch, WithoutASoftwareCentreRateOpensTheAppsWebPage)
{
    // canOpen now refuses "appstream:" URIs, so the app has to fall back to another address.
    opener->softwareCentre = false;
    store().setInteger("APP_OPENED_COUNT_2", 1);
    store().setBool("SAW_TUTORIAL", true);
    launch();
    GtkWidget* rate = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        rate = testing::findWithText(content(), "Rate");
        return rate && gtk_widget_get_mapped(rate);
    }));
    ASSERT_TRUE(gtk_widget_activate(rate));
    ASSERT_TRUE(testing::runUntil([&] { return !opener->opened.empty(); }));
    EXPECT_THAT(opener->opened, ::testing::ElementsAre(build::developerPageUrl));
}

TEST_F(AppLaunch, TheThirdLaunchPrintsTheCountAndShowsNoToast)
{
    store().setInteger("APP_OPENED_COUNT_2", 2);
    store().setBool("SAW_TUTORIAL", true);
    launch();
    // With two earlier runs stored, this run prints the count 3.
    EXPECT_TRUE(testing::runUntil([&] { return consoleHas("App run count is : 3"); }, 10s));
    // Gives a toast the time to appear before its absence is checked.
    testing::runFor(500ms);
    EXPECT_EQ(testing::findWithText(content(), "Enjoying Quorvilander?"), nullptr);
}

TEST_F(AppLaunch, AnAddressFromASecondLaunchOpensInTheRunningWindow)
{
    store().setBool("SAW_TUTORIAL", true);
    testing::LocalHttpServer server;
    server.page("/second", "Second", "<p>Second</p>");
    launch();
    GtkWindow* window = app->window();
    // Counts finished loads of the running web view: the first is the start page and the second is
    // the forwarded address.
    testing::LoadWatcher loads(app->webView());
    ASSERT_TRUE(loads.waitForFinished());
    // A second present call on the running app stands for a launch with an address.
    app->present(server.url("/second"));
    ASSERT_TRUE(loads.waitForFinished(2));
    EXPECT_EQ(app->window(), window);
    EXPECT_EQ(webkit_web_view_get_uri(app->webView()), server.url("/second"));
    ASSERT_TRUE(testing::runUntil([&] { return std::string(gtk_window_get_title(window)) == "Second"; }))
        << "the window's title follows the page's";
}

// On the 1280 x 1024 display of the tests the first window is a desktop's, and the next start opens
// it as the last run left it.
TEST_F(AppLaunch, TheWindowFirstSuitsTheScreenThenKeepsItsSizeBetweenRuns)
{
    store().setBool("SAW_TUTORIAL", true);
    launch();
    GdkRectangle screen{};
    // The first monitor; g_list_model_get_item returns a new reference, which is released once its
    // geometry has been read.
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(gdk_display_get_monitors(gdk_display_get_default()), 0));
    gdk_monitor_get_geometry(monitor, &screen);
    g_object_unref(monitor);
    ASSERT_GE(std::min(screen.width, screen.height), 600) << "the display is a desktop's";
    // The size the app is expected to choose for this screen; it must be wider than a phone's 360.
    const WindowGeometry first = firstWindowGeometry(screen.width, screen.height);
    EXPECT_GT(first.width, 360);
    int width = 0, height = 0;
    gtk_window_get_default_size(app->window(), &width, &height);
    EXPECT_EQ(width, first.width);
    EXPECT_EQ(height, first.height);
    // Waits until the window really has that width, not only its default size.
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_width(GTK_WIDGET(app->window())) > 360; }));

    // The user makes it smaller; the app ends; the next start brings it back at that size.
    gtk_window_set_default_size(app->window(), 700, 500);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_width(GTK_WIDGET(app->window())) <= 700; }));
    // Quitting and destroying the app ends this run; the next launch reads the size from the same
    // store in the same XDG folders.
    app->quit();
    app.reset();
    launch();
    gtk_window_get_default_size(app->window(), &width, &height);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, 500);
    EXPECT_FALSE(gtk_window_is_maximized(app->window()));
}

enum class Ending { closeWindow, quitShortcut, terminateSignal, interruptSignal };

void PrintTo(Ending ending, std::ostream* out)
{
    // The names are indexed by the enum's value, so they must stay in the enum's order.
    const char* names[] = {"close window", "Ctrl+Q", "SIGTERM", "SIGINT"};
    *out << names[static_cast<int>(ending)];
}

class OrderlyTermination : public AppLaunch, public ::testing::WithParamInterface<Ending> {};

TEST_P(OrderlyTermination, SavesTheLastPageAndTheTextSizeOnce)
{
    // Skips the tutorial so that the page with its history and text size is what is running.
    store().setBool("SAW_TUTORIAL", true);
    launch();
    // Set in memory only; the checks below read the disk to see whether it was written.
    const HistoryObject visited{"Example", "https://example.com/", 790000000.0};
    SettingsManager::shared().lastHistoryObject = visited;
    FontSizeManager::shared().setCurrentFontOffset(3);

    switch (GetParam()) {
    case Ending::closeWindow:
        gtk_window_close(app->window());
        break;
    case Ending::quitShortcut: {
        // Checks that Ctrl+Q is bound to the quit action, and then runs the action itself rather
        // than sending the key.
        g_auto(GStrv) keys = gtk_application_get_accels_for_action(GTK_APPLICATION(app->gtkApplication()), "app.quit");
        ASSERT_TRUE(keys && keys[0]);
        EXPECT_STREQ(keys[0], "<Control>q");
        g_action_group_activate_action(G_ACTION_GROUP(app->gtkApplication()), "quit", nullptr);
        break;
    }
    case Ending::terminateSignal:
        // The signal goes to this very process; the test goes on only because the app handles it
        // and ends in order.
        raise(SIGTERM);
        break;
    case Ending::interruptSignal:
        raise(SIGINT);
        break;
    }
    // What reached the disk, read by a store of its own.
    auto stored = [] { return SqlitePreferencesStore(standardPreferencesPath()).stringForKey("LAST_PAGE_KEY"); };
    // value_or("") makes a missing key count as not yet written; the stored history object starts
    // with "{" once it is there.
    ASSERT_TRUE(testing::runUntil([&] { return stored().value_or("").starts_with("{"); }, 5s));
    EXPECT_EQ(decodeHistoryObject(*stored()), visited);
    auto offset = SqlitePreferencesStore(standardPreferencesPath()).valueForKey("LAST_FONT_OFFSET");
    // The offset was set as the integer 3 and is read back as the number 3.0.
    EXPECT_EQ(offset, PreferenceValue(3.0));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(app->window()))) << "the window has closed";

    // Nothing writes them again, also not the application's own shutdown.
    SettingsManager::shared().lastHistoryObject = HistoryObject{"Later", "https://example.org/", 790000001.0};
    FontSizeManager::shared().setCurrentFontOffset(-1);
    app.reset();
    EXPECT_EQ(decodeHistoryObject(*stored()), visited);
    EXPECT_EQ(SqlitePreferencesStore(standardPreferencesPath()).valueForKey("LAST_FONT_OFFSET"), PreferenceValue(3.0));
}

INSTANTIATE_TEST_SUITE_P(Ways, OrderlyTermination,
                         ::testing::Values(Ending::closeWindow, Ending::quitShortcut, Ending::terminateSignal,
                                           Ending::interruptSignal));

}  // namespace
}  // namespace quorvilander
