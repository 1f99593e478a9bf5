// The upload of usage events over real HTTP (libsoup) to a collector stand-in on 127.0.0.1 that
// records what it receives, and `quorvilander-tool analytics flush` as a program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "LocalHttpServer.h"
#include "analytics/CollectorUpload.h"
#include "analytics/QuorvilanderAnalytics.h"
#include "linux/services/GLibMainQueue.h"
#include "linux/services/SoupCollectorTransport.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using linux_host::SoupCollectorTransport;
using testing::LocalHttpServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// What a collector received: one entry per request.
struct Received {
    std::string method;
    std::string path;
    std::string contentType;
    // Parsed with exceptions turned off, so a body that is not JSON is stored as a discarded value
    // instead of throwing inside the server callback.
    nlohmann::json body;
    // Arrival time, used to measure the gap that a Retry-After answer asks for.
    std::chrono::steady_clock::time_point at;

    // Gathers the string body of each log record, which these tests treat as the event name. It
    // reads only the first resource and the first scope of the OTLP JSON.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& record : body["resourceLogs"][0]["scopeLogs"][0]["logRecords"])
            found.push_back(record["body"]["stringValue"]);
        return found;
    }
};

// A collector stand-in: records each request, then answers with what `answer` returns for it.
class Collector {
public:
    using Answer = std::function<void(SoupServerMessage*, const Received&)>;
    Collector()
    {
        // Every request is recorded before it is answered, whatever its method or path, so an
        // answer callback already counts it in received.size().
        server.handle([this](SoupServerMessage* message) {
            SoupMessageBody* body = soup_server_message_get_request_body(message);
            const char* type = soup_message_headers_get_content_type(soup_server_message_get_request_headers(message), nullptr);
            received.push_back({soup_server_message_get_method(message),
                                g_uri_get_path(soup_server_message_get_uri(message)), type ? type : "",
                                nlohmann::json::parse(std::string(body->data, body->length), nullptr, false),
                                std::chrono::steady_clock::now()});
            // The reply comes from the replaceable answer, so a test can stall, reject or
            // rate-limit requests by setting it before the upload runs.
            answer(message, received.back());
        });
    }
    // The collector's root URL; the upload posts to /v1/logs under it, as the first test checks.
    std::string url() const { return server.url("/"); }

    LocalHttpServer server;
    std::vector<Received> received;
    // By default every request gets 200 with an empty JSON object.
    Answer answer = [](SoupServerMessage* message, const Received&) { LocalHttpServer::reply(message, 200, "{}"); };
};

// Each test gets its own XDG directories, an in-memory preferences store, a GLib main queue and a
// SQLite event queue. The queue is declared after xdg because its path lies under xdg's state
// home.
class UsageUpload : public ::testing::Test {
protected:
    // Uses batches of four, a 50 ms batch delay and a 100 ms first retry so the tests finish
    // quickly. timeout is how long the transport waits for an answer.
    std::shared_ptr<CollectorUpload> makeUpload(std::string url, std::chrono::milliseconds timeout = 10s)
    {
        CollectorUpload::Options options;
        options.url = std::move(url);
        options.queue = queue;
        options.transport = std::make_shared<SoupCollectorTransport>(timeout);
        options.mainQueue = &mainLoop;
        options.batchSize = 4;
        options.batchDelay = 50ms;
        options.firstRetry = 100ms;
        return CollectorUpload::make(std::move(options));
    }
    // Timestamps rise with i and names run event_0, event_1 and so on, so the batches can be
    // checked by name.
    void queueEvents(int count)
    {
        for (int i = 0; i < count; ++i)
            queue->push({.id = 0, .timeUnixNano = 1'700'000'000'000'000'000 + i, .name = "event_" + std::to_string(i),
                         .attributes = {}});
    }
    // Starts a flush and turns the main context until its callback fires. If it never fires, the
    // test fails and an empty FlushResult comes back so the caller's checks can still run.
    CollectorUpload::FlushResult flush(CollectorUpload& upload)
    {
        std::optional<CollectorUpload::FlushResult> result;
        upload.flush([&](CollectorUpload::FlushResult done) { result = std::move(done); });
        EXPECT_TRUE(testing::runMainContextUntil([&] { return result.has_value(); })) << "the flush never ended";
        return result.value_or(CollectorUpload::FlushResult{});
    }

    testing::IsolatedXdg xdg;
    testing::RecordingConsole console;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    linux_host::GLibMainQueue mainLoop;
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>(xdg.stateHome() / "queue.sqlite");
    Collector collector;
};

TEST_F(UsageUpload, WithConsentTheCollectorReceivesOtlpJsonLogsInBatches)
{
    auto upload = makeUpload(collector.url());
    // The static logging calls go to the client set here. It is cleared before the checks so later
    // tests do not log through this upload.
    QuorvilanderAnalytics::setClient(upload);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::reloadTapped);
    QuorvilanderAnalytics::logSliderFontValueSelected(2);
    QuorvilanderAnalytics::logNavigationError(NavigationError{"soup-error", 4, "Could not resolve bank.example"});
    // Sent from the main loop a while after the first event, with no call to wait for.
    EXPECT_TRUE(testing::runMainContextUntil([&] { return queue->count() == 0; }));
    QuorvilanderAnalytics::setClient(nullptr);

    // Three events fit in one batch of four, so they all arrive in a single request.
    ASSERT_EQ(collector.received.size(), 1u);
    const Received& request = collector.received[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/logs");
    EXPECT_EQ(request.contentType, "application/json");
    EXPECT_THAT(request.names(), ElementsAre("reload_tpaped", "slider_font_value_selected", "navigation_error"));
    const auto& records = request.body["resourceLogs"][0]["scopeLogs"][0]["logRecords"];
    // OTLP JSON writes 64-bit integers as strings, so the slider value 2 arrives as "2".
    EXPECT_EQ(records[1]["attributes"][0]["value"]["intValue"], "2");
    // The error named a host: it stayed on the device.
    EXPECT_TRUE(records[2]["attributes"].empty());
    EXPECT_FALSE(records[0]["timeUnixNano"].get<std::string>().empty());
}

TEST_F(UsageUpload, WithoutConsentNothingIsSentAndTheQueueIsDropped)
{
    queueEvents(6);
    // Consent is withheld before the upload exists, so the flush drops all six queued events and
    // sends none.
    store.setBool(settings.sendUsageDataKey, false);
    auto result = flush(*makeUpload(collector.url()));
    EXPECT_TRUE(collector.received.empty());
    EXPECT_TRUE(result.consentWithheld);
    EXPECT_EQ(result.dropped, 6u);
    EXPECT_EQ(queue->count(), 0u);
}

TEST_F(UsageUpload, WithdrawingConsentWithAFullQueueSendsNoneOfIt)
{
    // Replaces the fixture's queue with one capped at 300 events, before the upload is made from
    // it; logging 350 events then leaves exactly 300.
    queue = std::make_shared<EventQueue>(xdg.stateHome() / "bounded.sqlite", EventQueue::Limits{.maximumEvents = 300});
    auto upload = makeUpload(collector.url());
    QuorvilanderAnalytics::setClient(upload);
    for (int i = 0; i < 350; ++i)
        QuorvilanderAnalytics::logEvent(AnalyticsEvent::newTab);
    EXPECT_EQ(queue->count(), 300u);

    store.setBool(settings.sendUsageDataKey, false);
    QuorvilanderAnalytics::usageDataWithdrawn();
    // Consent is turned back on before flushing, so the empty result shows that usageDataWithdrawn
    // itself emptied the queue.
    store.setBool(settings.sendUsageDataKey, true);
    auto result = flush(*upload);
    QuorvilanderAnalytics::setClient(nullptr);
    EXPECT_TRUE(collector.received.empty());
    EXPECT_EQ(result.sent, 0u);
    EXPECT_EQ(queue->count(), 0u);
}

TEST_F(UsageUpload, ACollectorThatIsDownKeepsTheEventsAndBacksOff)
{
    queueEvents(3);
    // Nothing listens on this port, so every request fails to connect.
    auto upload = makeUpload("http://127.0.0.1:" + std::to_string(testing::closedLocalPort()));
    auto result = flush(*upload);
    EXPECT_EQ(result.sent, 0u);
    EXPECT_EQ(result.remaining, 3u);
    ASSERT_TRUE(result.problem);

    // In the background: one failure, then a wait of the first back-off.
    upload->configure();
    // Waits for a second consecutive failure. With firstRetry at 100 ms, the next scheduled delay
    // is then 200 ms, and all three events are still queued.
    EXPECT_TRUE(testing::runMainContextUntil([&] { return upload->consecutiveFailures() == 2; }));
    EXPECT_EQ(upload->scheduledDelay(), std::chrono::milliseconds(200));
    EXPECT_EQ(queue->count(), 3u);
}

TEST_F(UsageUpload, ASlowCollectorTimesOutWithoutHoldingUpTheMainLoop)
{
    queueEvents(2);
    // Pausing the message leaves the request unanswered, so only the 700 ms transport timeout ends
    // the flush.
    collector.answer = [](SoupServerMessage* message, const Received&) { soup_server_message_pause(message); };
    int ticks = 0;
    // Counts 20 ms ticks of the same main context while the flush waits; ten or more over 700 ms
    // show it was not blocked.
    const guint ticker = g_timeout_add(20, [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
    }, &ticks);
    auto result = flush(*makeUpload(collector.url(), 700ms));
    g_source_remove(ticker);

    ASSERT_TRUE(result.problem);
    EXPECT_EQ(*result.problem, "The collector did not answer within 700 ms");
    EXPECT_EQ(result.remaining, 2u);
    // The main loop kept turning while the upload waited.
    EXPECT_GE(ticks, 10);
}

// The collector refuses any request of more than two events or one holding "huge". So the batch of
// four splits into [0,1], which is sent, and [2,huge], which is refused. That splits again into
// [2], which is sent, and [huge], which is refused on its own and dropped.
TEST_F(UsageUpload, A413SplitsTheBatchAndDropsAnEventTooLargeOnItsOwn)
{
    queueEvents(3);
    queue->push({.id = 0, .timeUnixNano = 1, .name = "huge", .attributes = {{"value", std::string(5000, 'x')}}});
    collector.answer = [](SoupServerMessage* message, const Received& request) {
        const auto names = request.names();
        const bool tooLarge = names.size() > 2 || std::find(names.begin(), names.end(), "huge") != names.end();
        LocalHttpServer::reply(message, tooLarge ? 413 : 200, "{}");
    };
    auto result = flush(*makeUpload(collector.url()));
    EXPECT_FALSE(result.problem);
    EXPECT_EQ(result.sent, 3u);
    EXPECT_EQ(result.dropped, 1u);
    EXPECT_EQ(queue->count(), 0u);
    std::vector<std::vector<std::string>> batches;
    for (const auto& request : collector.received)
        batches.push_back(request.names());
    EXPECT_THAT(batches, ElementsAre(ElementsAre("event_0", "event_1", "event_2", "huge"),
                                     ElementsAre("event_0", "event_1"), ElementsAre("event_2", "huge"),
                                     ElementsAre("event_2"), ElementsAre("huge")));
}

TEST_F(UsageUpload, A429IsRetriedNoSoonerThanRetryAfter)
{
    queueEvents(2);
    // Only the first request gets 429 with a one-second Retry-After; every later request gets 200.
    collector.answer = [this](SoupServerMessage* message, const Received&) {
        if (collector.received.size() == 1)
            LocalHttpServer::reply(message, 429, "{}", {{"Retry-After", "1"}});
        else
            LocalHttpServer::reply(message, 200, "{}");
    };
    auto upload = makeUpload(collector.url());
    upload->configure();
    EXPECT_TRUE(testing::runMainContextUntil([&] { return queue->count() == 0; }));
    ASSERT_EQ(collector.received.size(), 2u);
    // The retry comes at least one second later and resends the same events as one batch.
    EXPECT_GE(collector.received[1].at - collector.received[0].at, 1s);
    EXPECT_EQ(collector.received[1].names(), collector.received[0].names());
}

// https is accepted for any host, but plain http only for the literal 127.0.0.1. localhost, ::1,
// other schemes, unparsable text and https without a host are all refused.
TEST(CollectorAddress, PlainHttpOnlyTo127001)
{
    EXPECT_FALSE(linux_host::collectorAddressProblem("https://otel.example.org:4318"));
    EXPECT_FALSE(linux_host::collectorAddressProblem("http://127.0.0.1:4318/"));
    for (const char* refused : {"http://otel.example.org:4318", "http://localhost:4318", "http://[::1]:4318",
                                "ftp://127.0.0.1/", "not an address", "https://"})
        EXPECT_TRUE(linux_host::collectorAddressProblem(refused)) << refused;
}

// quorvilander-tool analytics, a program of its own, against the same collector.
class ToolAnalytics : public ::testing::Test {
protected:
    // Puts the analytics subcommand first and runs the built tool through runProgramWhileServing,
    // so the in-process collector can answer the tool's requests.
    testing::ProgramResult runTool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "analytics");
        return testing::runProgramWhileServing(QUORVILANDER_TOOL_PATH, arguments);
    }
    void queueEvents(int count)
    {
        // Fills the queue at its standard path, the same path the tests read after the tool has
        // run.
        EventQueue queue(EventQueue::standardPath());
        for (int i = 0; i < count; ++i)
            queue.push({.id = 0, .timeUnixNano = 1, .name = "event_" + std::to_string(i), .attributes = {}});
    }

    testing::IsolatedXdg xdg;
    Collector collector;
};

TEST_F(ToolAnalytics, FlushSendsTheQueueNow)
{
    queueEvents(3);
    auto result = runTool({"flush", "--url", collector.url()});
    EXPECT_EQ(result.status, 0) << result.standardError;
    // The tool prints the sent, dropped and remaining counts, one per line.
    EXPECT_EQ(result.standardOutput, "sent 3\ndropped 0\nremaining 0\n");
    ASSERT_EQ(collector.received.size(), 1u);
    EXPECT_THAT(collector.received[0].names(), ElementsAre("event_0", "event_1", "event_2"));
    EXPECT_EQ(EventQueue(EventQueue::standardPath()).count(), 0u);
}

TEST_F(ToolAnalytics, FlushWithoutConsentDropsTheQueue)
{
    queueEvents(2);
    // Consent is switched off with the tool's own prefs command, so the flush run reads it from
    // the same stored preferences.
    ASSERT_EQ(testing::runProgram(QUORVILANDER_TOOL_PATH, {"prefs", "set", "SEND_USAGE_DATA", "bool", "false"}).status, 0);
    auto result = runTool({"flush", "--url", collector.url()});
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.standardOutput, HasSubstr("not sent: usage data is not allowed"));
    EXPECT_THAT(result.standardOutput, HasSubstr("dropped 2\n"));
    EXPECT_TRUE(collector.received.empty());
}

TEST_F(ToolAnalytics, FlushToADownCollectorFailsAndKeepsTheQueue)
{
    queueEvents(2);
    auto result = runTool({"flush", "--url", "http://127.0.0.1:" + std::to_string(testing::closedLocalPort())});
    // A failed send exits with 1, and the failure line is printed after the remaining count.
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.standardOutput, HasSubstr("remaining 2\nfailure: "));
}

TEST_F(ToolAnalytics, RefusesPlainHttpElsewhereAndBadUsage)
{
    queueEvents(1);
    auto refused = runTool({"flush", "--url", "http://collector.example:4318"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.standardError, HasSubstr("HTTPS only"));
    EXPECT_EQ(refused.standardOutput, "");
    // Status 2 covers each usage error: no subcommand, --url with no value, an unknown subcommand,
    // and a stray argument.
    for (std::vector<std::string> arguments : {std::vector<std::string>{}, {"flush", "--url"}, {"send"}, {"flush", "x"}})
        EXPECT_EQ(runTool(arguments).status, 2);
    // None of the refused runs changed the one queued event.
    EXPECT_EQ(EventQueue(EventQueue::standardPath()).count(), 1u);
}

}  // namespace
}  // namespace quorvilander
