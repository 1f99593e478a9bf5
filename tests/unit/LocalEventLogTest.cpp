/*
 * Tests LocalEventLog, which appends one JSON object per line to a file, stamped with the clock's
 * time in UTC to the millisecond, rounded down. Events carry optional parameters, and an empty
 * parameter set is written the same as none. Lines written from many threads stay whole and keep
 * each thread's order. A failed write loses only its own line, reports to the console, and leaves
 * later writes working. The folder is made lazily, on the first write.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "analytics/LocalEventLog.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reads the whole file line by line; a missing file gives an empty list.
std::vector<std::string> linesOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LocalEventLogTest : public ::testing::Test {
protected:
    testing::RecordingConsole console;
    testing::TempDir dir;
    // None of these folders exists yet; the log makes them on its first write.
    std::filesystem::path file = dir.path() / "state" / "quorvilander" / "events.jsonl";
    // 2024-02-29 23:59:59.007 UTC, with a sub-millisecond part that must not round up.
    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(
        sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 7ms + 900us);
    LocalEventLog log{file, clock};
};

TEST_F(LocalEventLogTest, WritesOneLinePerEventAndUserProperty)
{
    log.logEvent("back_tapped", std::nullopt);
    // The quotes and the newline must be JSON-escaped so the record stays on one line.
    log.logEvent("navigation_error", AnalyticsParameters{{"error", std::string("Said \"no\"\nthen left")}});
    log.logEvent("slider_font_value_selected", AnalyticsParameters{{"value", std::int64_t{-2}}});
    // An empty parameter set omits the "parameters" key, as nullopt does.
    log.logEvent("closed_tab", AnalyticsParameters{});
    log.setUserProperty("participating_tests", "a,b");

    EXPECT_THAT(linesOf(file),
                ElementsAre(R"({"time":"2024-02-29T23:59:59.007Z","event":"back_tapped"})",
                            R"({"time":"2024-02-29T23:59:59.007Z","event":"navigation_error","parameters":{"error":"Said \"no\"\nthen left"}})",
                            R"({"time":"2024-02-29T23:59:59.007Z","event":"slider_font_value_selected","parameters":{"value":-2}})",
                            R"({"time":"2024-02-29T23:59:59.007Z","event":"closed_tab"})",
                            R"({"time":"2024-02-29T23:59:59.007Z","user_property":"participating_tests","value":"a,b"})"));
    EXPECT_TRUE(console.lines().empty());
}

TEST(Iso8601Milliseconds, IsUtcToTheMillisecondRoundedDown)
{
    EXPECT_EQ(iso8601Milliseconds(sys_days{1970y / 1 / 1}), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(iso8601Milliseconds(sys_days{2000y / 12 / 31} + 12h + 5min + 999ms + 999us), "2000-12-31T12:05:00.999Z");
    // 1 µs above 1 ms before the epoch: the time is floored toward the earlier millisecond rather
    // than truncated toward zero.
    EXPECT_EQ(iso8601Milliseconds(sys_days{1970y / 1 / 1} - 1ms + 1us), "1969-12-31T23:59:59.999Z");
}

TEST_F(LocalEventLogTest, LinesFromManyThreadsStayWholeAndInEachThreadsOrder)
{
    constexpr int threads = 6;
    constexpr int events = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < events; ++i)
                log.logEvent("thread_" + std::to_string(t), AnalyticsParameters{{"value", std::int64_t{i}},
                                                                                {"error", std::string(100, 'x')}});
        });
    for (auto& worker : workers)
        worker.join();

    const auto lines = linesOf(file);
    // 6 × 300 = 1800 lines, so no line is lost or split.
    ASSERT_EQ(lines.size(), std::size_t{threads * events});
    std::vector<std::int64_t> next(threads, 0);
    for (const auto& line : lines) {
        auto object = nlohmann::json::parse(line);
        // substr(7) skips the seven characters of "thread_", leaving the thread number.
        const int t = std::stoi(object.at("event").get<std::string>().substr(7));
        // Each thread's values appear as 0, 1, 2, … in that order.
        EXPECT_EQ(object.at("parameters").at("value").get<std::int64_t>(), next[t]++);
    }
}

// The state folder is blocked by a file: the lines are lost, the app carries on with one console
// line, and once the folder can be made the log works again.
TEST_F(LocalEventLogTest, AFailedWriteCostsTheLineOnly)
{
    std::filesystem::create_directories(dir.path() / "state");
    // A file where the folder should be, so creating the directories fails.
    std::ofstream(dir.path() / "state" / "quorvilander") << "in the way";
    log.logEvent("new_tab", std::nullopt);
    log.logEvent("closed_tab", std::nullopt);
    // Two lost lines produce one console line in total, and it names the log's path.
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_THAT(console.lines().front(), HasSubstr(file.string()));

    std::filesystem::remove(dir.path() / "state" / "quorvilander");
    // Once the obstacle is gone, the next write makes the folder, and only this line is in the
    // file.
    log.logEvent("switched_tab", std::nullopt);
    EXPECT_THAT(linesOf(file), ElementsAre(HasSubstr("switched_tab")));
}

TEST(LocalEventLogPath, FollowsTheStateHome)
{
    testing::IsolatedXdg xdg;
    EXPECT_EQ(LocalEventLog::standardPath(), xdg.stateHome() / "quorvilander" / "events.jsonl");
    LocalEventLog log;
    // configure creates no folder or file.
    log.configure();
    // Nothing is made before there is something to write.
    EXPECT_FALSE(std::filesystem::exists(xdg.stateHome() / "quorvilander"));
    log.logEvent("new_tab", std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(xdg.stateHome() / "quorvilander" / "events.jsonl"));
}

}  // namespace
}  // namespace quorvilander
