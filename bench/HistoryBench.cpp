// Recording a visit must cost the same however long the history is, and the history screen's
// model (decoding plus the day grouping) must be built at 10,000 records in under 50 ms and at
// 100,000 in under 500 ms.
//
// At 1,000,000 records stored as the app stores them (one appended piece a visit), on disk: opening
// the store (what the start pays) must cost about what it costs with one record; the history
// screen's first page (read as the screen opens) must take well under 0.5 s; reading the whole day
// model (on the screen's worker thread) must add under 100 MB; and listing the history streams.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sqlite3.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "screens/DayLabelFormatter.h"
#include "screens/HistoryDayModel.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "storage/SqlitePreferencesStore.h"

namespace quorvilander {
namespace {

// A visit every five minutes: 100,000 records span almost a year of days.
HistoryObject sampleVisit(std::int64_t index)
{
    return {"Article number " + std::to_string(index) + " - A reasonably long page title | Example News",
            "https://news.example.org/2024/section/article-" + std::to_string(index) + "?ref=front",
            700000000.0 + static_cast<double>(index) * 300.0 + 0.123};
}

std::string sampleHistory(std::int64_t count, const std::string& separator)
{
    std::string text;
    for (std::int64_t index = 0; index < count; ++index)
        text += *encodeHistoryObject(sampleVisit(index)) + separator;
    return text;
}

void storeSampleHistory(SettingsManager& settings, std::int64_t count)
{
    settings.userDefaults.setString(settings.historyKey, sampleHistory(count, settings.historySeparator));
}

void BM_RecordVisit(benchmark::State& state)
{
    SettingsManager& settings = SettingsManager::shared();
    storeSampleHistory(settings, state.range(0));
    settings.clearLastPage();
    // A fixed number of visits keeps the history near its starting size during the measurement.
    std::int64_t index = state.range(0);
    for (auto _ : state)
        settings.addHistoryObject(sampleVisit(index++));
    state.counters["stored_after"] = static_cast<double>(index);
}
BENCHMARK(BM_RecordVisit)->Arg(100)->Arg(10'000)->Arg(100'000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// For comparison: recording by reading the whole text and writing it back.
void BM_RecordVisitByRewrite(benchmark::State& state)
{
    SettingsManager& settings = SettingsManager::shared();
    storeSampleHistory(settings, state.range(0));
    std::int64_t index = state.range(0);
    for (auto _ : state) {
        std::string text = settings.userDefaults.stringForKey(settings.historyKey).value_or(std::string());
        text += *encodeHistoryObject(sampleVisit(index++)) + settings.historySeparator;
        settings.userDefaults.setString(settings.historyKey, text);
    }
}
BENCHMARK(BM_RecordVisitByRewrite)->Arg(100)->Arg(10'000)->Arg(100'000)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_HistoryObjects(benchmark::State& state)
{
    SettingsManager& settings = SettingsManager::shared();
    storeSampleHistory(settings, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.historyObjects());
}
BENCHMARK(BM_HistoryObjects)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DayModelFromRecords(benchmark::State& state)
{
    SettingsManager& settings = SettingsManager::shared();
    storeSampleHistory(settings, state.range(0));
    const auto records = settings.historyObjects();
    const DayLabelFormatter formatter("en_US", "Europe/Berlin");
    for (auto _ : state) {
        HistoryDayModel model(records, formatter);
        benchmark::DoNotOptimize(model.sectionCount());
    }
}
BENCHMARK(BM_DayModelFromRecords)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// What one reload of the history screen costs: read and decode the stored text, make the
// formatter for the user's language and zone, group by day.
void BM_HistoryScreenReload(benchmark::State& state)
{
    SettingsManager& settings = SettingsManager::shared();
    storeSampleHistory(settings, state.range(0));
    std::size_t sections = 0;
    for (auto _ : state) {
        const DayLabelFormatter formatter("en_US", "Europe/Berlin");
        HistoryDayModel model(settings.historyObjects(), formatter);
        sections = model.sectionCount();
    }
    state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_HistoryScreenReload)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A store file holding `count` visits as appended pieces after an empty base text, written in one
// transaction (appending through the store would commit once a visit). Made once per count.
std::filesystem::path storeWithPieces(std::int64_t count)
{
    const auto file = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / ("pieces-" + std::to_string(count) + ".sqlite3");
    if (std::filesystem::exists(file))
        return file;
    { SqlitePreferencesStore(file).setString("QUORVILANDER_HISTORY", ""); }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO appended_text (key, piece) VALUES ('QUORVILANDER_HISTORY', ?1)", -1, &insert, nullptr);
    for (std::int64_t index = 0; index < count; ++index) {
        const std::string piece = *encodeHistoryObject(sampleVisit(index)) + "<!iEND!i>";
        sqlite3_bind_text(insert, 1, piece.c_str(), static_cast<int>(piece.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return file;
}

// The resident memory of this process in bytes.
double residentBytes()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0, resident = 0;
    status >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void BM_OpenStoreWithPieces(benchmark::State& state)
{
    const auto file = storeWithPieces(state.range(0));
    for (auto _ : state) {
        SqlitePreferencesStore store(file);
        benchmark::DoNotOptimize(store.boolForKey("SAW_TUTORIAL"));
    }
}
BENCHMARK(BM_OpenStoreWithPieces)->Arg(1)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_HistoryFirstPage(benchmark::State& state)
{
    SqlitePreferencesStore store(storeWithPieces(state.range(0)));
    SettingsManager settings(store);
    for (auto _ : state) {
        const DayLabelFormatter formatter("en_US", "Europe/Berlin");
        auto page = HistoryDayModel::read(settings, formatter, std::size_t{500});
        benchmark::DoNotOptimize(page.model.sectionCount());
    }
}
BENCHMARK(BM_HistoryFirstPage)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_HistoryWholeModel(benchmark::State& state)
{
    SqlitePreferencesStore store(storeWithPieces(state.range(0)));
    SettingsManager settings(store);
    double added = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        const DayLabelFormatter formatter("en_US", "Europe/Berlin");
        auto all = HistoryDayModel::read(settings, formatter);
        added = std::max(added, residentBytes() - before);
        benchmark::DoNotOptimize(all.model.sectionCount());
        // A row as the screen binds it: read again from its piece.
        benchmark::DoNotOptimize(all.model.record(0, 0));
    }
    state.counters["added_MB"] = added / 1e6;
}
BENCHMARK(BM_HistoryWholeModel)->Arg(1'000'000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvilander

int main(int argc, char** argv)
{
    // The standard store lives under the user's config folder: point it at a fresh folder.
    std::string folder = (std::filesystem::temp_directory_path() / "quorvilander-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
