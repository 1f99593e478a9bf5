// Recording a visit must cost the same however long the history is, and the history screen's
// model (decoding plus the day grouping) must be built at 10,000 records in under 50 ms and at
// 100,000 in under 500 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "screens/DayLabelFormatter.h"
#include "screens/HistoryDayModel.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"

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
