#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "analytics/CollectorUpload.h"
#include "analytics/EventQueue.h"
#include "analytics/OtlpLogs.h"
#include "analytics/QuorvilanderAnalytics.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

QueuedEvent event(std::string name, AnalyticsParameters attributes = {}, std::int64_t time = 1'700'000'000'000'000'000)
{
    return {.id = 0, .timeUnixNano = time, .name = std::move(name), .attributes = std::move(attributes)};
}

std::vector<std::string> namesOf(const std::vector<QueuedEvent>& events)
{
    std::vector<std::string> names;
    for (const auto& queued : events)
        names.push_back(queued.name);
    return names;
}

// ---- What may leave the device ----

struct AttributeCase {
    const char* key;
    const char* value;
    bool identifying;
};

class IdentifyingAttribute : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(IdentifyingAttribute, IsRecognised)
{
    EXPECT_EQ(isIdentifyingAttribute(GetParam().key, GetParam().value), GetParam().identifying)
        << GetParam().key << " = " << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, IdentifyingAttribute,
    ::testing::Values(
        // What the catalogue sends stays.
        AttributeCase{"error", "g-io-error-quark 39: The connection was refused", false},
        AttributeCase{"error", "WebKitNetworkError 302: Load request cancelled", false},
        AttributeCase{"error", "unknown", false},
        AttributeCase{"value", "", false},
        AttributeCase{"name", "participating_tests", false},
        AttributeCase{"value", "exp_a,exp_b", false},
        AttributeCase{"error", "Version 1.2 failed after 3.5 s", false},
        // Addresses, hosts and people never leave.
        AttributeCase{"error", "Could not connect to https://bank.example/login", true},
        AttributeCase{"error", "Error resolving \u201cmail.example.co.uk\u201d: Name or service not known", true},
        AttributeCase{"error", "Cannot reach example.org.", true},
        AttributeCase{"error", "connect to 192.168.1.20 failed", true},
        AttributeCase{"error", "connect to [fe80::1] failed", true},
        AttributeCase{"error", "no route to 2001:db8::7", true},
        AttributeCase{"error", "www.example", true},
        AttributeCase{"error", "file:///home/ann/letter.html", true},
        AttributeCase{"error", "sent by ann@example", true},
        AttributeCase{"error", "localhost refused", true},
        // Keys that say what they hold, whatever the value.
        AttributeCase{"page_title", "Holiday photos", true},
        AttributeCase{"url", "x", true},
        AttributeCase{"Host", "x", true},
        AttributeCase{"server.address", "x", true},
        AttributeCase{"referrer", "x", true}));

TEST(UploadableAttributes, LeaveOutIdentifyingValuesAndOddKeysAndKeepNumbers)
{
    const AnalyticsParameters attributes{{"error", std::string("https://example.org/ failed")},
                                         {"value", std::int64_t{-3}},
                                         {"title", std::string("My bank")},
                                         {"key with spaces", std::string("x")},
                                         {"state", std::string("shown")}};
    EXPECT_EQ(uploadableAttributes(attributes),
              (AnalyticsParameters{{"value", std::int64_t{-3}}, {"state", std::string("shown")}}));
    EXPECT_TRUE(isUploadableEventName("reload_tpaped"));
    EXPECT_FALSE(isUploadableEventName(""));
    EXPECT_FALSE(isUploadableEventName("opened https://example.org"));
    EXPECT_FALSE(isUploadableEventName(std::string(65, 'a')));
}

TEST(OtlpLogsRequest, HasTheOtlpJsonShape)
{
    const auto text = encodeOtlpLogsRequest(
        {event("slider_font_value_selected", {{"value", std::int64_t{2}}}, 1'700'000'000'123'456'789),
         event("navigation_error", {{"error", std::string("g-io-error-quark 39: refused")}}, 5)},
        1'700'000'001'000'000'000);
    const auto json = nlohmann::json::parse(text);
    const auto& resourceLogs = json.at("resourceLogs");
    ASSERT_EQ(resourceLogs.size(), 1u);
    const auto& resource = resourceLogs[0].at("resource").at("attributes");
    EXPECT_EQ(resource[0], (nlohmann::json{{"key", "service.name"}, {"value", {{"stringValue", "quorvilander"}}}}));
    EXPECT_EQ(resource[1].at("key"), "service.version");
    const auto& scopeLogs = resourceLogs[0].at("scopeLogs");
    ASSERT_EQ(scopeLogs.size(), 1u);
    EXPECT_EQ(scopeLogs[0].at("scope").at("name"), "quorvilander.analytics");
    const auto& records = scopeLogs[0].at("logRecords");
    ASSERT_EQ(records.size(), 2u);
    // 64-bit numbers are decimal text in OTLP JSON.
    EXPECT_EQ(records[0].at("timeUnixNano"), "1700000000123456789");
    EXPECT_EQ(records[0].at("observedTimeUnixNano"), "1700000001000000000");
    EXPECT_EQ(records[0].at("severityText"), "INFO");
    EXPECT_EQ(records[0].at("body"), (nlohmann::json{{"stringValue", "slider_font_value_selected"}}));
    EXPECT_EQ(records[0].at("attributes"),
              (nlohmann::json::array({{{"key", "value"}, {"value", {{"intValue", "2"}}}}})));
    EXPECT_EQ(records[1].at("timeUnixNano"), "5");
    EXPECT_EQ(records[1].at("attributes")[0].at("value"),
              (nlohmann::json{{"stringValue", "g-io-error-quark 39: refused"}}));
}

// ---- The queue on disk ----

class EventQueueTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::RecordingConsole console;
    std::filesystem::path file = dir.path() / "state" / "upload-queue.sqlite";
};

TEST_F(EventQueueTest, KeepsEventsInOrderAcrossReopeningAndRemovesById)
{
    {
        EventQueue queue(file);
        queue.push(event("a", {{"value", std::int64_t{1}}}));
        queue.push(event("b", {{"error", std::string("x")}}));
        queue.push(event("c"));
    }
    EventQueue queue(file);
    auto events = queue.oldest(10);
    ASSERT_THAT(namesOf(events), ElementsAre("a", "b", "c"));
    EXPECT_EQ(events[0].attributes, (AnalyticsParameters{{"value", std::int64_t{1}}}));
    EXPECT_EQ(events[1].attributes, (AnalyticsParameters{{"error", std::string("x")}}));
    EXPECT_EQ(events[0].timeUnixNano, 1'700'000'000'000'000'000);
    EXPECT_THAT(namesOf(queue.oldest(2)), ElementsAre("a", "b"));

    queue.remove({events[0].id, events[2].id, 999});
    EXPECT_THAT(namesOf(queue.oldest(10)), ElementsAre("b"));
    queue.clear();
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_EQ(queue.bytes(), 0u);
}

TEST_F(EventQueueTest, DropsTheOldestPastTheEventBound)
{
    EventQueue queue(file, {.maximumEvents = 3, .maximumBytes = 1024 * 1024});
    for (const char* name : {"e1", "e2", "e3", "e4", "e5"})
        queue.push(event(name));
    EXPECT_THAT(namesOf(queue.oldest(10)), ElementsAre("e3", "e4", "e5"));
}

TEST_F(EventQueueTest, DropsTheOldestPastTheByteBoundAndRefusesAnEventLargerThanIt)
{
    const std::size_t one = encodedEventSize(event("e1"));
    EventQueue queue(file, {.maximumEvents = 100, .maximumBytes = one * 3});
    for (const char* name : {"e1", "e2", "e3", "e4"})
        queue.push(event(name));
    EXPECT_THAT(namesOf(queue.oldest(10)), ElementsAre("e2", "e3", "e4"));
    EXPECT_LE(queue.bytes(), one * 3);

    queue.push(event("huge", {{"value", std::string(one * 4, 'x')}}));
    EXPECT_THAT(namesOf(queue.oldest(10)), ElementsAre("e2", "e3", "e4"));

    // A larger event pushes out as many small ones as it needs: here two.
    queue.push(event("e5", {{"value", std::string(one / 2, 'x')}}));
    EXPECT_THAT(namesOf(queue.oldest(10)), ElementsAre("e4", "e5"));
}

TEST_F(EventQueueTest, ADamagedFileIsMovedAsideAndTheQueueStartsEmpty)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << std::string(4096, 'Z');
    EventQueue queue(file);
    queue.push(event("after"));
    EXPECT_THAT(namesOf(queue.oldest(10)), ElementsAre("after"));
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
    ASSERT_FALSE(console.lines().empty());
    EXPECT_THAT(console.lines().front(), HasSubstr("moved to"));
}

TEST_F(EventQueueTest, AnUnusableFolderCostsTheEventsNotTheApp)
{
    std::ofstream(dir.path() / "not-a-folder") << "x";
    EventQueue queue(dir.path() / "not-a-folder" / "queue.sqlite");
    queue.push(event("lost"));
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_TRUE(queue.oldest(10).empty());
    EXPECT_EQ(console.lines().size(), 1u);
}

// ---- Back-off ----

TEST(CollectorRetryDelay, DoublesUpToTheLongestAndHonoursRetryAfter)
{
    const milliseconds first = 10s;
    const milliseconds longest = 1h;
    EXPECT_EQ(collectorRetryDelay(1, std::nullopt, first, longest), 10s);
    EXPECT_EQ(collectorRetryDelay(2, std::nullopt, first, longest), 20s);
    EXPECT_EQ(collectorRetryDelay(4, std::nullopt, first, longest), 80s);
    EXPECT_EQ(collectorRetryDelay(20, std::nullopt, first, longest), 1h);
    EXPECT_EQ(collectorRetryDelay(1'000'000, std::nullopt, first, longest), 1h);
    // Retry-After is a lower bound, itself held to a day.
    EXPECT_EQ(collectorRetryDelay(1, 120s, first, longest), 120s);
    EXPECT_EQ(collectorRetryDelay(3, 5s, first, longest), 40s);
    EXPECT_EQ(collectorRetryDelay(1, seconds(INT64_MAX), first, longest), 24h);
}

// ---- The upload, against a transport the test answers ----

class ScriptedTransport final : public CollectorTransport {
public:
    struct Post {
        std::string url;
        nlohmann::json body;
        Completion completion;
    };
    void post(const std::string& url, std::string body, Completion completion) override
    {
        posts.push_back({url, nlohmann::json::parse(body), std::move(completion)});
    }
    // Answers the oldest unanswered upload.
    void answer(int status, std::optional<seconds> retryAfter = std::nullopt)
    {
        ASSERT_LT(answered, posts.size());
        auto completion = std::move(posts[answered++].completion);
        completion({.status = status, .retryAfter = retryAfter, .problem = status ? "" : "Connection refused"});
    }
    std::size_t unanswered() const { return posts.size() - answered; }
    // The body names of one upload.
    std::vector<std::string> names(std::size_t index) const
    {
        std::vector<std::string> found;
        for (const auto& record : posts.at(index).body["resourceLogs"][0]["scopeLogs"][0]["logRecords"])
            found.push_back(record["body"]["stringValue"]);
        return found;
    }

    std::vector<Post> posts;
    std::size_t answered = 0;
};

class CollectorUploadTest : public ::testing::Test {
protected:
    std::shared_ptr<CollectorUpload> makeUpload(std::size_t batchSize = 3)
    {
        CollectorUpload::Options options;
        options.url = "https://collector.invalid/";
        options.queue = queue;
        options.transport = transport;
        options.consent = [this] { return consent; };
        options.local = local;
        options.clock = clock;
        options.mainQueue = &mainQueue;
        options.batchSize = batchSize;
        options.batchDelay = 30s;
        options.firstRetry = 10s;
        options.longestRetry = 1h;
        return CollectorUpload::make(std::move(options));
    }
    void log(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            upload->logEvent(name, std::nullopt);
        mainQueue.drain();
    }

    testing::TempDir dir;
    testing::RecordingConsole console;
    testing::ManualMainQueue mainQueue;
    std::shared_ptr<testing::FixedClock> clock =
        std::make_shared<testing::FixedClock>(system_clock::time_point(seconds(1'700'000'000)));
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>(dir.path() / "queue.sqlite");
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<testing::RecordingAnalyticsClient> local = std::make_shared<testing::RecordingAnalyticsClient>();
    bool consent = true;
    std::shared_ptr<CollectorUpload> upload = makeUpload();
};

TEST_F(CollectorUploadTest, WritesTheLocalLogAndSendsABatchAfterTheDelay)
{
    log({"back_tapped", "forward_tapped"});
    upload->logEvent("navigation_error", AnalyticsParameters{{"error", std::string("dns failed for example.org")}});
    mainQueue.drain();
    EXPECT_THAT(local->eventNames(), ElementsAre("back_tapped", "forward_tapped", "navigation_error"));
    EXPECT_EQ(upload->scheduledDelay(), milliseconds(0)) << "a full batch leaves at once";

    mainQueue.advance(0ms);
    ASSERT_EQ(transport->posts.size(), 1u);
    EXPECT_EQ(transport->posts[0].url, "https://collector.invalid/v1/logs");
    EXPECT_THAT(transport->names(0), ElementsAre("back_tapped", "forward_tapped", "navigation_error"));
    // The host name in the error never reached the queue.
    const auto& records = transport->posts[0].body["resourceLogs"][0]["scopeLogs"][0]["logRecords"];
    EXPECT_TRUE(records[2]["attributes"].empty());
    transport->answer(200);
    EXPECT_EQ(queue->count(), 0u);

    log({"reload_tpaped"});
    EXPECT_EQ(upload->scheduledDelay(), milliseconds(30s));
    mainQueue.advance(29s);
    EXPECT_EQ(transport->posts.size(), 1u);
    mainQueue.advance(1s);
    ASSERT_EQ(transport->posts.size(), 2u);
    EXPECT_THAT(transport->names(1), ElementsAre("reload_tpaped"));
}

TEST_F(CollectorUploadTest, BacksOffAfterFailuresAndHonoursRetryAfter)
{
    log({"a"});
    mainQueue.advance(30s);
    transport->answer(0);
    EXPECT_EQ(upload->scheduledDelay(), milliseconds(10s));
    // New events do not shorten a back-off.
    log({"b", "c", "d"});
    EXPECT_EQ(upload->scheduledDelay(), milliseconds(10s));
    mainQueue.advance(10s);
    transport->answer(503);
    EXPECT_EQ(upload->scheduledDelay(), milliseconds(20s));
    mainQueue.advance(20s);
    transport->answer(429, 600s);
    EXPECT_EQ(upload->scheduledDelay(), milliseconds(600s));
    mainQueue.advance(599s);
    EXPECT_EQ(transport->unanswered(), 0u);
    mainQueue.advance(1s);
    ASSERT_EQ(transport->unanswered(), 1u);
    EXPECT_THAT(transport->names(3), ElementsAre("a", "b", "c"));
    transport->answer(204);
    EXPECT_EQ(upload->consecutiveFailures(), 0);
    // What is left goes at once after a success.
    mainQueue.advance(0ms);
    ASSERT_EQ(transport->unanswered(), 1u);
    EXPECT_THAT(transport->names(4), ElementsAre("d"));
    transport->answer(200);
    EXPECT_EQ(queue->count(), 0u);
    EXPECT_FALSE(upload->scheduledDelay());
}

TEST_F(CollectorUploadTest, ATooLargeBatchIsSplitAndATooLargeEventDropped)
{
    log({"a", "b", "c"});
    mainQueue.advance(0ms);
    transport->answer(413);
    mainQueue.advance(0ms);
    EXPECT_THAT(transport->names(1), ElementsAre("a"));
    transport->answer(413);  // "a" alone is too large: dropped
    mainQueue.advance(0ms);
    EXPECT_THAT(transport->names(2), ElementsAre("b"));
    transport->answer(200);
    mainQueue.advance(0ms);
    EXPECT_THAT(transport->names(3), ElementsAre("c"));
    transport->answer(200);
    EXPECT_EQ(queue->count(), 0u);
    EXPECT_EQ(console.lines().size(), 1u);
    EXPECT_THAT(console.lines()[0], HasSubstr("413"));
}

TEST_F(CollectorUploadTest, WithoutConsentNothingIsSentAndTheQueueIsEmptied)
{
    log({"a", "b"});
    consent = false;
    mainQueue.advance(30s);
    EXPECT_TRUE(transport->posts.empty());
    EXPECT_EQ(queue->count(), 0u);

    // Consent given again: only what is raised from then on is sent.
    consent = true;
    log({"c"});
    mainQueue.advance(30s);
    ASSERT_EQ(transport->posts.size(), 1u);
    EXPECT_THAT(transport->names(0), ElementsAre("c"));
}

TEST_F(CollectorUploadTest, WithdrawingConsentForgetsAFullQueueAtOnce)
{
    upload = makeUpload(100);
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared shared{settings};
    QuorvilanderAnalytics::setClient(upload);
    for (int i = 0; i < 50; ++i)
        QuorvilanderAnalytics::logEvent(AnalyticsEvent::newTab);
    mainQueue.drain();
    EXPECT_EQ(queue->count(), 50u);

    // Switched off and on again before the upload was due: the earlier events stay unsent.
    store.setBool(settings.sendUsageDataKey, false);
    QuorvilanderAnalytics::usageDataWithdrawn();
    store.setBool(settings.sendUsageDataKey, true);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::closedTab);
    mainQueue.advance(30s);
    QuorvilanderAnalytics::setClient(nullptr);
    ASSERT_EQ(transport->posts.size(), 1u);
    EXPECT_THAT(transport->names(0), ElementsAre("closed_tab"));
}

TEST_F(CollectorUploadTest, FlushSendsEverythingNowAndStopsAtTheFirstFailure)
{
    log({"a", "b", "c", "d", "e"});
    std::optional<CollectorUpload::FlushResult> result;
    upload->flush([&](CollectorUpload::FlushResult done) { result = done; });
    EXPECT_THAT(transport->names(0), ElementsAre("a", "b", "c"));
    transport->answer(200);
    EXPECT_THAT(transport->names(1), ElementsAre("d", "e"));
    transport->answer(500);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sent, 3u);
    EXPECT_EQ(result->remaining, 2u);
    ASSERT_TRUE(result->problem);
    EXPECT_THAT(*result->problem, HasSubstr("HTTP 500"));

    result.reset();
    upload->flush([&](CollectorUpload::FlushResult done) { result = done; });
    transport->answer(200);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sent, 2u);
    EXPECT_EQ(result->remaining, 0u);
    EXPECT_FALSE(result->problem);
}

TEST_F(CollectorUploadTest, UserPropertiesTravelAsRecordsAndEventsLeftByAnEarlierRunAreSent)
{
    upload->setUserProperty("participating_tests", "exp_a");
    mainQueue.drain();
    upload.reset();

    upload = makeUpload();
    upload->configure();
    mainQueue.drain();
    EXPECT_EQ(upload->scheduledDelay(), milliseconds(30s));
    mainQueue.advance(30s);
    ASSERT_EQ(transport->posts.size(), 1u);
    const auto& record = transport->posts[0].body["resourceLogs"][0]["scopeLogs"][0]["logRecords"][0];
    EXPECT_EQ(record["body"]["stringValue"], "user_property");
    EXPECT_EQ(record["attributes"],
              (nlohmann::json::array({{{"key", "name"}, {"value", {{"stringValue", "participating_tests"}}}},
                                      {{"key", "value"}, {"value", {{"stringValue", "exp_a"}}}}})));
}

}  // namespace
}  // namespace quorvilander
