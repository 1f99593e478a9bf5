// The settings holder on the real SQLite store: its defaults, a run after a run, and the shared
// instance made by several threads at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "storage/SqlitePreferencesStore.h"
#include "storage/SettingsManager.h"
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
    EXPECT_EQ(store.registeredDefaults().size(), 9u);
    EXPECT_EQ(store.valueForKey("APP_OPENED_COUNT_2"), std::nullopt);
    EXPECT_TRUE(store.storedValues().empty());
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

// The real shared instance: this must be the process's first use of it (ctest runs every case in
// a process of its own).
TEST(SettingsManagerShared, ConcurrentFirstUseMakesOneInstanceOnTheStoreInTheConfigFolder)
{
    testing::IsolatedXdg xdg;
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

    for (SettingsManager* instance : seen)
        EXPECT_EQ(instance, seen.front());
    SettingsManager& settings = *seen.front();
    EXPECT_EQ(&settings.userDefaults, &standardPreferences());
    EXPECT_EQ(settings.userDefaults.registeredDefaults().size(), 9u);
    EXPECT_TRUE(settings.userDefaults.boolForKey(settings.keepHistoryKey));

    // Writes go to the file in the isolated config folder.
    settings.userDefaults.setString(settings.lastPageKey, "null");
    const auto file = xdg.configHome() / "quorvilander" / "preferences.sqlite3";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(SqlitePreferencesStore(file).stringForKey("LAST_PAGE_KEY"), "null");
}

}  // namespace
}  // namespace quorvilander
