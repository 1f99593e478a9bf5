// An append to the stored history must cost the same at 100,000 records as at 100, and a Boolean
// read (the main thread asking for a preference) must not wait for another thread's disk writes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "storage/SqlitePreferencesStore.h"

namespace quorvilander {
namespace {

// A fresh folder for the run's stores, removed at exit.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvilander-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

const std::filesystem::path& benchFolder()
{
    static BenchFolder folder;
    return folder.path;
}

// About 150 bytes, the size of one encoded history record with its separator.
std::string historyRecord(std::int64_t index)
{
    std::string record = R"({"title":"Article )" + std::to_string(index) +
                         R"( - Example News","url":"https://news.example.org/a/)" + std::to_string(index) +
                         R"(","date":725000000.5})" + "<!iEND!i>";
    record.resize(150, ' ');
    return record;
}

// A fresh store whose history holds `records` records: as one base text, or (`asPieces`) as the
// base of the first record and one appended piece per further record, as a year of visits leaves it.
std::unique_ptr<SqlitePreferencesStore> storeWithHistory(std::int64_t records, bool asPieces)
{
    const auto file = benchFolder() / ("store-" + std::to_string(records) + (asPieces ? "-pieces" : "-base")) / "preferences.sqlite3";
    std::filesystem::remove_all(file.parent_path());
    auto store = std::make_unique<SqlitePreferencesStore>(file);
    if (asPieces) {
        store->setString("QUORVILANDER_HISTORY", historyRecord(0));
        for (std::int64_t i = 1; i < records; ++i)
            store->appendString("QUORVILANDER_HISTORY", historyRecord(i));
    } else {
        std::string text;
        for (std::int64_t i = 0; i < records; ++i)
            text += historyRecord(i);
        store->setString("QUORVILANDER_HISTORY", text);
    }
    return store;
}

void BM_AppendHistoryRecord(benchmark::State& state)
{
    const std::int64_t records = state.range(0);
    auto store = storeWithHistory(records, state.range(1) != 0);
    std::int64_t index = records;
    for (auto _ : state)
        store->appendString("QUORVILANDER_HISTORY", historyRecord(index++));
    state.counters["records_after"] = static_cast<double>(index);
}
// A fixed number of appends, so that each case stays near its size.
BENCHMARK(BM_AppendHistoryRecord)
    ->ArgNames({"records", "as_pieces"})
    ->Args({100, 0})->Args({100'000, 0})->Args({100, 1})->Args({100'000, 1})
    ->Iterations(3000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Opening the store at start-up: the file's check and loading every value, history included.
void BM_OpenStore(benchmark::State& state)
{
    const auto file = storeWithHistory(state.range(0), state.range(1) != 0)->file();
    for (auto _ : state)
        benchmark::DoNotOptimize(SqlitePreferencesStore(file).isPersistent());
}
BENCHMARK(BM_OpenStore)->ArgNames({"records", "as_pieces"})->Args({100, 0})->Args({100'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);

// Reads "SEND_USAGE_DATA" while, with `writing`, another thread appends history records and sets
// Booleans and numbers without pause. Besides the mean, the slowest read and the 99th percentile.
void BM_BoolRead(benchmark::State& state)
{
    const bool writing = state.range(0) != 0;
    auto store = storeWithHistory(100'000, false);
    store->registerDefaults({{"SEND_USAGE_DATA", true}});
    std::atomic<bool> running{true};
    std::atomic<std::int64_t> writes{0};
    std::thread writer;
    if (writing)
        writer = std::thread([&] {
            for (std::int64_t i = 0; running; ++i) {
                store->appendString("QUORVILANDER_HISTORY", historyRecord(i));
                store->setBool("KEEP_HISTORY", i % 2 == 0);
                store->setFloat("LAST_FONT_OFFSET", static_cast<float>(i % 7));
                writes += 3;
            }
        });
    std::vector<double> nanoseconds;
    nanoseconds.reserve(1 << 22);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store->boolForKey("SEND_USAGE_DATA"));
        const auto took = std::chrono::steady_clock::now() - start;
        if (nanoseconds.size() < nanoseconds.capacity())
            nanoseconds.push_back(std::chrono::duration<double, std::nano>(took).count());
    }
    running = false;
    if (writer.joinable())
        writer.join();
    std::sort(nanoseconds.begin(), nanoseconds.end());
    if (!nanoseconds.empty()) {
        state.counters["p99_ns"] = nanoseconds[nanoseconds.size() * 99 / 100];
        state.counters["max_ns"] = nanoseconds.back();
    }
    state.counters["writes"] = static_cast<double>(writes.load());
}
BENCHMARK(BM_BoolRead)->ArgName("writer")->Arg(0)->Arg(1)->MinTime(2.0);

}  // namespace
}  // namespace quorvilander

BENCHMARK_MAIN();
