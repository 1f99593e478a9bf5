// The settings holder on the real SQLite store: its defaults, a run after a run, and the shared
// instance made by several threads at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "storage/SettingsManager.h"
#include "storage/SqlitePreferencesStore.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

class SettingsManagerOnDisk : public ::testing::Test {
protected:
    testing::RecordingConsole console;
    testing::TempDir dir;
    std::filesystem::path file = dir.path() / "preferences.sqlite3";
};

TEST_F(SettingsManagerOnDisk, AnEmptyStoreReadsTheRegisteredDefaults)
{
    SqlitePreferencesStore store(file);
    SettingsManager settings(store);

    EXPECT_EQ(store.stringForKey(settings.historyKey), "");
    EXPECT_EQ(store.stringForKey(settings.lastPageKey), "");
    EXPECT_TRUE(store.boolForKey(settings.keepHistoryKey));
    EXPECT_TRUE(store.boolForKey(settings.reopenOnLastPageKey));
    EXPECT_TRUE(store.boolForKey(settings.sendUsageDataKey));
    EXPECT_FALSE(store.boolForKey(settings.enableFacialTrackingKey));
    EXPECT_FALSE(store.boolForKey(settings.sawTutorialKey));
    EXPECT_FALSE(store.boolForKey(settings.bigFontNearKey));
    // Registered as the integer 0, read as a float.
    EXPECT_EQ(store.valueForKey(settings.lastFontOffsetKey), PreferenceValue(std::int64_t{0}));
    EXPECT_EQ(store.floatForKey(settings.lastFontOffsetKey), 0.0f);
    EXPECT_EQ(store.stringForKey(settings.readerFontKey), "sans");
    EXPECT_EQ(store.registeredDefaults().size(), 10u);
    EXPECT_EQ(store.valueForKey("APP_OPENED_COUNT_2"), std::nullopt);
    EXPECT_TRUE(store.storedValues().empty());
}

// A reader view on screen takes a newly chosen font at once: each observer hears of each choice,
// after the store holds it, until its observation goes.
TEST_F(SettingsManagerOnDisk, AChosenReaderFontIsStoredAndToldToItsObservers)
{
    SqlitePreferencesStore store(file);
    SettingsManager settings(store);
    std::vector<std::string> heard;
    auto first = settings.observeReaderFont([&] { heard.push_back("first " + store.stringForKey(settings.readerFontKey).value_or("")); });
    auto second = settings.observeReaderFont([&] { heard.push_back("second " + store.stringForKey(settings.readerFontKey).value_or("")); });

    settings.setReaderFont("serif");
    first.reset();
    settings.setReaderFont("opendyslexic");

    EXPECT_THAT(heard, ::testing::ElementsAre("first serif", "second serif", "second opendyslexic"));
    EXPECT_EQ(store.stringForKey(settings.readerFontKey), "opendyslexic");
}

TEST_F(SettingsManagerOnDisk, AFloatOffsetWrittenInOneRunReadsBackInTheNext)
{
    {
        SqlitePreferencesStore store(file);
        SettingsManager settings(store);
        store.setFloat(settings.lastFontOffsetKey, -3.5f);
        store.setBool(settings.sawTutorialKey, true);
    }
    SqlitePreferencesStore store(file);
    SettingsManager settings(store);
    EXPECT_EQ(store.floatForKey(settings.lastFontOffsetKey), -3.5f);
    EXPECT_EQ(store.valueForKey(settings.lastFontOffsetKey), PreferenceValue(-3.5));
    EXPECT_TRUE(store.boolForKey(settings.sawTutorialKey));
    EXPECT_TRUE(console.lines().empty());
}

// Runs in a process of its own, where nothing has used the shared instance yet: several threads
// ask for it at once. Exits 0 when they all got one instance on the standard store, with the
// defaults registered and writes going to the file in the config folder.
[[noreturn]] void firstUseFromManyThreads(const std::filesystem::path& configHome)
{
    constexpr int threads = 8;
    std::barrier start(threads);
    std::vector<SettingsManager*> seen(threads, nullptr);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            start.arrive_and_wait();
            seen[t] = &SettingsManager::shared();
        });
    for (auto& worker : workers)
        worker.join();

    auto failWith = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::exit(1);
    };
    for (SettingsManager* instance : seen)
        if (instance != seen.front())
            failWith("two instances");
    SettingsManager& settings = *seen.front();
    if (&settings.userDefaults != &standardPreferences())
        failWith("not on the standard store");
    if (settings.userDefaults.registeredDefaults().size() != 10 || !settings.userDefaults.boolForKey(settings.keepHistoryKey))
        failWith("the defaults are not registered");
    settings.userDefaults.setString(settings.lastPageKey, "null");
    const auto file = configHome / "quorvilander" / "preferences.sqlite3";
    if (!std::filesystem::exists(file) || SqlitePreferencesStore(file).stringForKey("LAST_PAGE_KEY") != "null")
        failWith("the write is not in the config folder");
    std::exit(0);
}

TEST(SettingsManagerSharedDeathTest, ConcurrentFirstUseMakesOneInstanceOnTheStoreInTheConfigFolder)
{
    // "threadsafe" starts the test program afresh for the child, so the instance is really new.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::IsolatedXdg xdg;
    EXPECT_EXIT(firstUseFromManyThreads(xdg.configHome()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvilander
