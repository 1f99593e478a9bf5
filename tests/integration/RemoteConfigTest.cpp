/*
 * Exercises the libsoup remote configuration client end to end against a local HTTP server. It
 * uses a SQLite preferences store in a temporary directory and a fixed clock that the tests move
 * by hand. The fixture builds clients on the shared store and clock, and completes each fetch by
 * running the GLib main context until its callback fires. Through RemoteSettings it also checks
 * the console lines the app writes on activation. Parameterised suites cover failure answers,
 * Retry-After waits, accepted media types and refused addresses. Further cases cover the one-hour
 * reuse window, ETag revalidation, persistence across store reopens, redirects, timeouts,
 * cancellation and the command-line tool run as a child process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "BuildConfig.h"
#include "LocalHttpServer.h"
#include "linux/services/SoupRemoteConfigClient.h"
#include "remote/RemoteSettings.h"
#include "storage/SqlitePreferencesStore.h"
#include "support/Fakes.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using linux_host::SoupRemoteConfigClient;
using testing::LocalHttpServer;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Holds what the fetch callback reported. The default status noFetchYet is what fetch() returns
// when the callback never came.
struct FetchAnswer {
    RemoteConfigFetchStatus status = RemoteConfigFetchStatus::noFetchYet;
    std::optional<RemoteConfigError> error;
};

class SoupRemoteConfig : public ::testing::Test {
protected:
    // Every client points at the same store and clock. A client made later, or after a reopen,
    // therefore sees what earlier ones persisted and the time as already advanced. The store is
    // handed over as preferences.get(), so the client must not outlive the fixture's store.
    std::shared_ptr<SoupRemoteConfigClient> makeClient(std::string url, std::chrono::seconds timeout = 15s)
    {
        return std::make_shared<SoupRemoteConfigClient>(
            SoupRemoteConfigClient::Options{.url = std::move(url), .store = preferences.get(), .clock = clock,
                                            .timeout = timeout});
    }

    // One fetch with the app's expiration, run on the main context until it completes.
    FetchAnswer fetch(RemoteConfigClient& client)
    {
        // An optional, so that "the callback ran" can be told apart from any particular status.
        std::optional<FetchAnswer> answer;
        client.fetch(RemoteSettings::fetchExpiration, [&](RemoteConfigFetchStatus status, std::optional<RemoteConfigError> error) {
            answer = FetchAnswer{status, std::move(error)};
        });
        // The callback is only delivered while the main context runs. Without this loop the answer
        // would never be filled in.
        EXPECT_TRUE(testing::runMainContextUntil([&] { return answer.has_value(); })) << "the fetch never completed";
        return answer.value_or(FetchAnswer{});
    }

    // Fetches and activates through the remote settings, as the app does at start; returns the
    // console lines written on the way.
    std::vector<std::string> fetchThroughSettings(std::shared_ptr<RemoteConfigClient> client)
    {
        // Cleared first so that the returned lines come only from this fetch and activation.
        console.clear();
        RemoteSettings settings(std::move(client));
        int completions = 0;
        settings.fetch([&] { ++completions; });
        EXPECT_TRUE(testing::runMainContextUntil([&] { return completions > 0; })) << "the fetch never completed";
        // The completion must run exactly once; a second call would mean the settings reported the
        // same fetch twice.
        EXPECT_EQ(completions, 1);
        return console.lines();
    }

    // Destroys the old store before opening the file again, so the new store reads only what the
    // old one already wrote out.
    void reopenPreferences()
    {
        preferences.reset();
        preferences = std::make_unique<SqlitePreferencesStore>(preferencesFile);
    }

    testing::TempDir directory;
    // Members are built in declaration order. The directory must exist and this path must be set
    // before the store below opens it.
    std::filesystem::path preferencesFile = directory.path() / "preferences.sqlite3";
    std::unique_ptr<SqlitePreferencesStore> preferences = std::make_unique<SqlitePreferencesStore>(preferencesFile);
    // Whole seconds, so that an HTTP date names the same moment.
    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(
        std::chrono::system_clock::time_point(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())));
    // The test server: it counts requests, records request headers and answers with whatever the
    // test set last.
    LocalHttpServer server;
    // Records what the app writes to the console; fetchThroughSettings returns its lines.
    testing::RecordingConsole console;
};

TEST_F(SoupRemoteConfig, SuccessActivatesAndListsTheValues)
{
    // The null "gone" value counts as absent. So it is not listed, its source is none and the
    // parameter falls back to its default.
    server.answer(SOUP_STATUS_OK, R"({"welcome": "hi there", "limit": 7, "dark": true, "ratio": 0.5, "gone": null})");
    auto client = makeClient(server.url());

    // The listing is a blank line, a header, one indented "key: value" line per non-null key, then
    // a blank line. The keys come out as dark, limit, ratio, welcome, not in the document's order.
    EXPECT_THAT(fetchThroughSettings(client),
                ElementsAre("Activate remote configs successfuly", "", "REMOTE CONFIGS:", "    dark: true",
                            "    limit: 7", "    ratio: 0.5", "    welcome: hi there", ""));
    // A second RemoteSettings on the same client reads the values that the first one activated.
    RemoteSettings settings(client);
    EXPECT_EQ(settings.value(ScenarioParameter<std::int64_t>{"limit", 0}), 7);
    EXPECT_TRUE(settings.value(ScenarioParameter<bool>{"dark", false}));
    EXPECT_EQ(settings.value(ScenarioParameter<std::string>{"welcome", ""}), "hi there");
    EXPECT_EQ(settings.value(ScenarioParameter<std::string>{"gone", "default"}), "default");
    EXPECT_EQ(client->configValue("gone").source, RemoteConfigSource::none);
    // requestHeader gives one entry per request made, so this also shows that exactly one request
    // was sent.
    EXPECT_EQ(server.requestHeader("Accept"), (std::vector<std::optional<std::string>>{"application/json"}));
}

// With an empty object only the success line is written, with no header and no blank lines.
TEST_F(SoupRemoteConfig, NoKeysAtAllActivatesWithoutListing)
{
    server.answer(SOUP_STATUS_OK, "{}");
    EXPECT_THAT(fetchThroughSettings(makeClient(server.url())), ElementsAre("Activate remote configs successfuly"));
}

// The name becomes the suffix of the test name through the generator at the end of the
// instantiation.
struct FailureCase {
    const char* name;
    // Sets the server up and gives the address to fetch.
    std::function<std::string(LocalHttpServer&)> arrange;
    std::string expectedLine;
};

class SoupRemoteConfigFailure : public SoupRemoteConfig, public ::testing::WithParamInterface<FailureCase> {};

// Values stored as already active must survive every failed fetch. This holds even where the
// failing answer's body carries "kept": "no". Each failure writes exactly one console line.
TEST_P(SoupRemoteConfigFailure, TakesTheErrorPathAndKeepsTheActivatedValues)
{
    preferences->setString("REMOTE_CONFIG_ACTIVE", R"({"kept": "yes"})");
    auto client = makeClient(GetParam().arrange(server));

    const auto lines = fetchThroughSettings(client);
    // Prints the whole list on failure, so an unexpected second line can be seen.
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // A prefix match, because the JSON errors end with the parser's own message after the colon.
    EXPECT_THAT(lines[0], StartsWith(GetParam().expectedLine));
    EXPECT_THAT(client->keysWithPrefix(""), ElementsAre("kept"));
    EXPECT_EQ(client->configValue("kept").stringValue, "yes");
}

// Captures status and body by value, since the returned function is only called later, once per
// test.
std::function<std::string(LocalHttpServer&)> answering(guint status, std::string body)
{
    return [status, body](LocalHttpServer& server) {
        server.answer(status, body);
        return server.url();
    };
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SoupRemoteConfigFailure,
    ::testing::Values(
        FailureCase{"ConnectionRefused",
                    [](LocalHttpServer&) {
                        // A local port with no listener, so the connection itself fails before any
                        // HTTP exchange.
                        return "http://127.0.0.1:" + std::to_string(testing::closedLocalPort()) + "/config.json";
                    },
                    "Failed to fetch scenario: Could not connect to 127.0.0.1"},
        FailureCase{"ServerError", answering(500, R"({"kept": "no"})"),
                    "Failed to fetch scenario: HTTP 500 Internal Server Error"},
        FailureCase{"NotFound", answering(404, ""), "Failed to fetch scenario: HTTP 404 Not Found"},
        FailureCase{"NotModifiedWithoutFetchedValues", answering(304, ""),
                    "Failed to fetch scenario: HTTP 304 Not Modified"},
        FailureCase{"MalformedJson", answering(200, R"({"kept": "no")"),
                    "Failed to fetch scenario: The remote configuration is not valid JSON: "},
        FailureCase{"EmptyBody", answering(200, ""),
                    "Failed to fetch scenario: The remote configuration is not valid JSON: "},
        FailureCase{"NotAnObject", answering(200, R"(["kept", "no"])"),
                    "Failed to fetch scenario: The remote configuration is not a JSON object"},
        FailureCase{"ServedAsHtml",
                    [](LocalHttpServer& server) {
                        // A 200 with a correct body still fails when the content type is HTML, or
                        // empty as in the next case.
                        server.answer(200, R"({"kept": "no"})", {{"Content-Type", "text/html; charset=utf-8"}});
                        return server.url();
                    },
                    "Failed to fetch scenario: The remote configuration was served as text/html, not as JSON"},
        FailureCase{"ServedWithoutType",
                    [](LocalHttpServer& server) {
                        server.answer(200, R"({"kept": "no"})", {{"Content-Type", ""}});
                        return server.url();
                    },
                    "Failed to fetch scenario: The remote configuration was served without a content type"},
        FailureCase{"TooLarge",
                    answering(200, R"({"kept": ")" + std::string(SoupRemoteConfigClient::maximumDocumentSize, 'n') + "\"}"),
                    "Failed to fetch scenario: The remote configuration is larger than 1 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// retryAfter receives the clock's time, so that an HTTP date can be set relative to it. hold is
// the wait the client must keep, and 0s means the next fetch may go to the server at once.
struct ThrottleCase {
    const char* name;
    // The Retry-After header for a clock time, if any.
    std::function<std::optional<std::string>(std::chrono::system_clock::time_point)> retryAfter;
    std::chrono::seconds hold;
};

class SoupRemoteConfigThrottle : public SoupRemoteConfig, public ::testing::WithParamInterface<ThrottleCase> {};

// A 429 activates nothing, even though its body holds values. With a hold, a fetch one second
// before the end is answered as throttled with no error and no request. For "Seconds" that is at
// 119s. One second later the request goes out.
TEST_P(SoupRemoteConfigThrottle, DoesNotActivateAndAsksNothingBeforeTheWaitIsOver)
{
    std::map<std::string, std::string> headers;
    // The header is only sent when the case gives one, so "Absent" tests a 429 without
    // Retry-After.
    if (auto retryAfter = GetParam().retryAfter(clock->now()))
        headers["Retry-After"] = *retryAfter;
    server.answer(429, R"({"limit": 9})", headers);
    auto client = makeClient(server.url());

    EXPECT_THAT(fetchThroughSettings(client), ElementsAre("Failed to fetch scenario with status throttled"));
    EXPECT_TRUE(client->keysWithPrefix("").empty());
    EXPECT_EQ(server.requestCount(), 1);

    if (GetParam().hold > 0s) {
        clock->advance(GetParam().hold - 1s);
        auto answer = fetch(*client);
        EXPECT_EQ(answer.status, RemoteConfigFetchStatus::throttled);
        EXPECT_FALSE(answer.error);
        EXPECT_EQ(server.requestCount(), 1);
        clock->advance(1s);
    }
    // Switched to a 200 so that the request after the wait succeeds and is counted as the second
    // one.
    server.answer(SOUP_STATUS_OK, R"({"limit": 9})");
    EXPECT_EQ(fetch(*client).status, RemoteConfigFetchStatus::success);
    EXPECT_EQ(server.requestCount(), 2);
}

// Formats a time as an HTTP date through GLib and libsoup. It works in whole seconds, which is why
// the fixture's clock is floored to seconds. The returned std::string is built from text before
// g_autofree releases it.
std::string httpDate(std::chrono::system_clock::time_point time)
{
    g_autoptr(GDateTime) date = g_date_time_new_from_unix_utc(
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
    g_autofree char* text = soup_date_time_to_string(date, SOUP_DATE_HTTP);
    return text;
}

// Waits longer than a day are capped at 24 hours. This applies to seconds, to a count too big for
// 64 bits and to far-off dates. A date already past, a missing header or unreadable text all set
// no wait at all.
INSTANTIATE_TEST_SUITE_P(
    RetryAfter, SoupRemoteConfigThrottle,
    ::testing::Values(
        ThrottleCase{"Seconds", [](auto) { return std::optional<std::string>("120"); }, 120s},
        ThrottleCase{"HttpDate", [](auto now) { return std::optional<std::string>(httpDate(now + 300s)); }, 300s},
        ThrottleCase{"SecondsBeyondADayAreCutToADay", [](auto) { return std::optional<std::string>("2147483647"); }, 24h},
        ThrottleCase{"SecondsBeyond64BitsAreCutToADay",
                     [](auto) { return std::optional<std::string>("99999999999999999999999999"); }, 24h},
        ThrottleCase{"DateIn2200IsCutToADay",
                     [](auto) { return std::optional<std::string>("Wed, 01 Jan 2200 00:00:00 GMT"); }, 24h},
        ThrottleCase{"LastDateOfYear9999IsCutToADay",
                     [](auto) { return std::optional<std::string>("Fri, 31 Dec 9999 23:59:59 GMT"); }, 24h},
        ThrottleCase{"DateInThePastSetsNoWait", [](auto now) { return std::optional<std::string>(httpDate(now - 300s)); }, 0s},
        ThrottleCase{"Absent", [](auto) { return std::optional<std::string>(); }, 0s},
        ThrottleCase{"Unreadable", [](auto) { return std::optional<std::string>("soon"); }, 0s}),
    [](const auto& info) { return std::string(info.param.name); });

// Each content type is accepted as JSON. That includes upper case with a charset parameter, a
// +json suffix and text/plain.
class SoupRemoteConfigMediaType : public SoupRemoteConfig, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoupRemoteConfigMediaType, IsReadAsJson)
{
    server.answer(SOUP_STATUS_OK, R"({"limit": 7})", {{"Content-Type", GetParam()}});
    auto client = makeClient(server.url());
    EXPECT_THAT(fetchThroughSettings(client),
                ElementsAre("Activate remote configs successfuly", "", "REMOTE CONFIGS:", "    limit: 7", ""));
}

INSTANTIATE_TEST_SUITE_P(Types, SoupRemoteConfigMediaType,
                         ::testing::Values("application/json", "Application/JSON; charset=utf-8",
                                           "application/vnd.example.config+json", "text/plain; charset=us-ascii"));

// The first fetch is reused for under an hour. At 3599s no request is made, including from a new
// client on the reopened store. The client is dropped before the store is reopened because it
// points at the old store.
TEST_F(SoupRemoteConfig, ASecondFetchWithinTheHourMakesNoRequest)
{
    server.answer(SOUP_STATUS_OK, R"({"limit": 7})");
    auto client = makeClient(server.url());
    EXPECT_EQ(fetch(*client).status, RemoteConfigFetchStatus::success);

    clock->advance(3599s);
    EXPECT_EQ(fetch(*client).status, RemoteConfigFetchStatus::success);
    // The next run of the app (a new client on the reopened store) answers from the same values.
    client.reset();
    reopenPreferences();
    client = makeClient(server.url());
    EXPECT_EQ(fetch(*client).status, RemoteConfigFetchStatus::success);
    EXPECT_EQ(server.requestCount(), 1);

    // Another address does not take those values for its own.
    EXPECT_EQ(fetch(*makeClient(server.url("/other.json"))).status, RemoteConfigFetchStatus::success);
    // Only the other address made a request. The shared values belong to the first address.
    EXPECT_EQ(server.requestCount(), 2);

    // 3599s + 1s = 3600s after the first fetch, so the hour is over and a third request goes out.
    clock->advance(1s);
    EXPECT_EQ(fetch(*client).status, RemoteConfigFetchStatus::success);
    EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(SoupRemoteConfig, NotModifiedKeepsTheFetchedValues)
{
    // Answers 304 only to a request that carries the tag "v1". Any other request gets the document
    // together with that tag.
    server.handle([](SoupServerMessage* message) {
        const char* tag = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "If-None-Match");
        if (g_strcmp0(tag, "\"v1\"") == 0)
            LocalHttpServer::reply(message, SOUP_STATUS_NOT_MODIFIED, "");
        else
            LocalHttpServer::reply(message, SOUP_STATUS_OK, R"({"limit": 7})", {{"ETag", "\"v1\""}});
    });
    auto client = makeClient(server.url());
    EXPECT_EQ(fetch(*client).status, RemoteConfigFetchStatus::success);

    // An hour later the second request sends the tag and gets a 304. Activation then lists the
    // values kept from the first fetch.
    clock->advance(3600s);
    EXPECT_THAT(fetchThroughSettings(client),
                ElementsAre("Activate remote configs successfuly", "", "REMOTE CONFIGS:", "    limit: 7", ""));
    // The first request carries no If-None-Match; the second one carries the stored tag.
    EXPECT_EQ(server.requestHeader("If-None-Match"),
              (std::vector<std::optional<std::string>>{std::nullopt, "\"v1\""}));

    // The 304 counts as a fetch: the hour starts again.
    clock->advance(3599s);
    EXPECT_EQ(fetch(*client).status, RemoteConfigFetchStatus::success);
    EXPECT_EQ(server.requestCount(), 2);
}

// Activated values are persisted: a new client on a reopened store lists and reads them without
// fetching.
TEST_F(SoupRemoteConfig, ActivatedValuesSurviveAStoreReopen)
{
    server.answer(SOUP_STATUS_OK, R"({"limit": 7, "welcome": "hi"})");
    fetchThroughSettings(makeClient(server.url()));

    reopenPreferences();
    auto client = makeClient(server.url());
    EXPECT_THAT(client->keysWithPrefix(""), ElementsAre("limit", "welcome"));
    EXPECT_EQ(RemoteSettings(client).value(ScenarioParameter<std::int64_t>{"limit", 0}), 7);
}

// Fetched values are kept apart from active ones. After a reopen nothing is active until
// activate() is called, and only then does the fetched value appear.
TEST_F(SoupRemoteConfig, FetchedValuesWaitForActivationAcrossAReopen)
{
    server.answer(SOUP_STATUS_OK, R"({"limit": 7})");
    EXPECT_EQ(fetch(*makeClient(server.url())).status, RemoteConfigFetchStatus::success);

    reopenPreferences();
    auto client = makeClient(server.url());
    EXPECT_TRUE(client->keysWithPrefix("").empty());
    bool changed = false;
    client->activate([&](bool hasChanged, std::optional<RemoteConfigError> error) {
        // Set only when activation reports a change and no error, so the wait below also fails on
        // an error.
        changed = hasChanged && !error;
    });
    EXPECT_TRUE(testing::runMainContextUntil([&] { return changed; }));
    // The integer 7 is read back as the string "7".
    EXPECT_EQ(client->configValue("limit").stringValue, "7");
}

struct AddressCase {
    const char* name;
    std::function<std::string(const LocalHttpServer&)> url;
    std::string expectedError;
};

class SoupRemoteConfigAddress : public SoupRemoteConfig, public ::testing::WithParamInterface<AddressCase> {};

// A refused address gives a failure with no request at all. The message is the case's prefix
// followed by the address.
TEST_P(SoupRemoteConfigAddress, IsRefusedWithoutARequest)
{
    const std::string url = GetParam().url(server);
    auto answer = fetch(*makeClient(url));
    EXPECT_EQ(answer.status, RemoteConfigFetchStatus::failure);
    ASSERT_TRUE(answer.error);
    // For the empty address the expected text is just the prefix, since an empty string is
    // appended to it.
    EXPECT_EQ(answer.error->localizedDescription, GetParam().expectedError + url);
    EXPECT_EQ(server.requestCount(), 0);
}

std::string portOf(const LocalHttpServer& server)
{
    const std::string url = server.url("");
    return url.substr(url.rfind(':') + 1);
}

// Plain HTTP is refused both for another host and for another loopback address. Other schemes,
// text with no scheme and an https address without a host are refused too.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SoupRemoteConfigAddress,
    ::testing::Values(
        AddressCase{"NoneSetAtBuildTime", [](auto&) { return std::string(); },
                    "No remote configuration address was set when this program was built"},
        AddressCase{"PlainHttpToAnotherHost", [](auto&) { return std::string("http://example.com/config.json"); },
                    "The remote configuration must be fetched over HTTPS: "},
        AddressCase{"PlainHttpToAnotherLoopbackAddress",
                    [](auto& server) { return "http://127.0.0.2:" + portOf(server) + "/config.json"; },
                    "The remote configuration must be fetched over HTTPS: "},
        AddressCase{"AnotherScheme", [](auto& server) { return "ftp://127.0.0.1:" + portOf(server) + "/config.json"; },
                    "The remote configuration must be fetched over HTTPS: "},
        AddressCase{"NotAnAddress", [](auto&) { return std::string("config.json"); },
                    "The remote configuration address is not valid: "},
        AddressCase{"NoHost", [](auto&) { return std::string("https:///config.json"); },
                    "The remote configuration address has no host: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The host name is matched without regard to case, so "LOCALHOST" may use plain HTTP.
TEST_F(SoupRemoteConfig, PlainHttpToLocalhostIsAllowed)
{
    server.answer(SOUP_STATUS_OK, R"({"limit": 7})");
    EXPECT_EQ(fetch(*makeClient("http://LOCALHOST:" + portOf(server) + "/config.json")).status,
              RemoteConfigFetchStatus::success);
    EXPECT_EQ(server.requestCount(), 1);
}

// The 302 points at plain HTTP on another host. It is not followed, and the error names the
// redirect's target.
TEST_F(SoupRemoteConfig, ARedirectToPlainHttpElsewhereIsNotFollowed)
{
    server.answer(SOUP_STATUS_FOUND, "", {{"Location", "http://example.com/config.json"}});
    auto answer = fetch(*makeClient(server.url()));
    EXPECT_EQ(answer.status, RemoteConfigFetchStatus::failure);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->localizedDescription,
              "The remote configuration must be fetched over HTTPS: http://example.com/config.json");
}

// A redirect within the same server is followed, so both the old and the new path are requested.
TEST_F(SoupRemoteConfig, ARedirectToTheSameServerIsFollowed)
{
    server.handle([&](SoupServerMessage* message) {
        if (g_str_equal(g_uri_get_path(soup_server_message_get_uri(message)), "/old.json"))
            LocalHttpServer::reply(message, SOUP_STATUS_MOVED_PERMANENTLY, "", {{"Location", server.url("/new.json")}});
        else
            LocalHttpServer::reply(message, SOUP_STATUS_OK, R"({"limit": 7})");
    });
    EXPECT_EQ(fetch(*makeClient(server.url("/old.json"))).status, RemoteConfigFetchStatus::success);
    EXPECT_EQ(server.requestCount(), 2);
}

// Pausing the message leaves the request unanswered, so the 1s timeout must end the fetch with its
// own message.
TEST_F(SoupRemoteConfig, AServerThatNeverAnswersTimesOut)
{
    server.handle([](SoupServerMessage* message) { soup_server_message_pause(message); });
    auto answer = fetch(*makeClient(server.url(), 1s));
    EXPECT_EQ(answer.status, RemoteConfigFetchStatus::failure);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->localizedDescription, "The remote configuration server did not answer within 1 second");
}

// Dropping the client during a request must still call back once, with a cancellation failure.
TEST_F(SoupRemoteConfig, AFetchInFlightStillCompletesWhenTheClientGoes)
{
    server.handle([](SoupServerMessage* message) { soup_server_message_pause(message); });
    auto client = makeClient(server.url());
    std::optional<FetchAnswer> answer;
    client->fetch(RemoteSettings::fetchExpiration, [&](RemoteConfigFetchStatus status, std::optional<RemoteConfigError> error) {
        answer = FetchAnswer{status, std::move(error)};
    });
    // Waits until the server has the request, so that the client is dropped while it is in flight.
    EXPECT_TRUE(testing::runMainContextUntil([&] { return server.requestCount() == 1; }));
    client.reset();
    ASSERT_TRUE(testing::runMainContextUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, RemoteConfigFetchStatus::failure);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->localizedDescription, "The fetch was cancelled");
}

// quorvilander-tool remote, run as a separate process against the same server.
class ToolRemote : public ::testing::Test {
protected:
    // Runs the tool on a thread of its own while the main context keeps serving the server.
    testing::ProgramResult runTool(std::vector<std::string> arguments,
                                   const std::map<std::string, std::optional<std::string>>& environment = {})
    {
        // Every call goes through the tool's "remote" subcommand.
        arguments.insert(arguments.begin(), "remote");
        // The tool runs on a separate thread while the main context keeps serving requests. This
        // keeps the in-process server from blocking on the child.
        return testing::runProgramWhileServing(QUORVILANDER_TOOL_PATH, arguments, environment);
    }

    testing::IsolatedXdg xdg;
    LocalHttpServer server;
};

// "get" takes a type and an optional default. A value that does not read as the type gives the
// default: 0.5 and "Ada" read as int give 3. The string "TRUE" reads as bool true, and a number
// reads as a string.
TEST_F(ToolRemote, FetchActivatesAndGetReadsAsAParameterWould)
{
    server.answer(SOUP_STATUS_OK, R"({"limit": 7, "dark": "TRUE", "name": "Ada", "ratio": 0.5})");
    testing::ProgramResult fetched = runTool({"fetch", "--url", server.url()});
    EXPECT_EQ(fetched.status, 0) << fetched.standardError;
    EXPECT_EQ(fetched.standardOutput, "success\n");

    const std::vector<std::pair<std::vector<std::string>, std::string>> reads{
        {{"get", "limit", "int"}, "7\n"},         {{"get", "limit", "int", "5"}, "7\n"},
        {{"get", "missing", "int", "-5"}, "-5\n"}, {{"get", "missing", "int"}, "0\n"},
        {{"get", "ratio", "int", "3"}, "3\n"},     {{"get", "name", "int", "3"}, "3\n"},
        {{"get", "dark", "bool"}, "true\n"},       {{"get", "missing", "bool"}, "false\n"},
        {{"get", "missing", "bool", "TRUE"}, "true\n"}, {{"get", "name", "string"}, "Ada\n"},
        {{"get", "limit", "string"}, "7\n"},       {{"get", "missing", "string"}, "\n"},
        {{"get", "missing", "string", "fallback"}, "fallback\n"}};
    for (const auto& [arguments, expected] : reads) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        testing::ProgramResult read = runTool(arguments);
        EXPECT_EQ(read.status, 0) << read.standardError;
        EXPECT_EQ(read.standardOutput, expected);
    }
    // Only the fetch reached the server; every "get" reads the stored values.
    EXPECT_EQ(server.requestCount(), 1);
}

// Fetch failures exit with 1 and print "failure: " plus the message. A 429 prints "throttled". The
// 600-second wait persists across runs, so the third run sends no request.
TEST_F(ToolRemote, FetchPrintsTheFailureOrTheThrottleAndExitsOne)
{
    server.answer(500, "");
    testing::ProgramResult failed = runTool({"fetch", "--url", server.url()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.standardOutput, "failure: HTTP 500 Internal Server Error\n");

    server.answer(429, "", {{"Retry-After", "600"}});
    testing::ProgramResult throttled = runTool({"fetch", "--url", server.url()});
    EXPECT_EQ(throttled.status, 1);
    EXPECT_EQ(throttled.standardOutput, "throttled\n");
    // The wait holds for the next run too.
    EXPECT_EQ(runTool({"fetch", "--url", server.url()}).standardOutput, "throttled\n");
    EXPECT_EQ(server.requestCount(), 2);

    // Nothing was activated on the way.
    EXPECT_EQ(runTool({"get", "limit", "int", "4"}).standardOutput, "4\n");
}

TEST_F(ToolRemote, FetchWithoutAddressUsesTheBuildOne)
{
    // Skipped when the build's address is a non-empty string, since the expected message needs
    // none.
    if (*build::remoteConfigUrl)
        GTEST_SKIP() << "this build sets a remote configuration address";
    testing::ProgramResult run = runTool({"fetch"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardOutput, "failure: No remote configuration address was set when this program was built\n");
}

TEST_F(ToolRemote, FetchStartsNoSessionBusWhenThereIsNone)
{
    // GLib starts a session bus for an X display through dbus-launch, found on the PATH: this one
    // only notes that it was asked and starts nothing.
    testing::TempDir bin;
    const auto asked = bin.path() / "asked";
    const auto launcher = bin.path() / "dbus-launch";
    {
        std::ofstream script(launcher);
        // The script appends its arguments to the file "asked" and exits with 1. That file exists
        // only if something ran the launcher.
        script << "#!/bin/sh\necho \"$@\" >> '" << asked.string() << "'\nexit 1\n";
    }
    // Makes the script executable, so it can be found and run from PATH.
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    server.answer(SOUP_STATUS_OK, R"({"limit": 7})");

    // Unsets the session bus address, sets an X display and puts the fake launcher first on PATH.
    // Any attempt to start a bus would therefore reach the script.
    testing::ProgramResult fetched =
        runTool({"fetch", "--url", server.url()},
                {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                 {"DISPLAY", ":77"},
                 {"XDG_RUNTIME_DIR", bin.path().string()},
                 {"PATH", bin.path().string() + ":" + g_getenv("PATH")}});

    EXPECT_EQ(fetched.status, 0) << fetched.standardError;
    EXPECT_EQ(fetched.standardOutput, "success\n");
    EXPECT_FALSE(std::filesystem::exists(asked)) << "the tool asked dbus-launch to start a session bus";
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
};

class ToolRemoteUsage : public ToolRemote, public ::testing::WithParamInterface<UsageCase> {};

// Usage errors exit with 2, print nothing on standard output and write a message prefixed with the
// program name to standard error.
TEST_P(ToolRemoteUsage, ExitsTwoAndPrintsNothing)
{
    testing::ProgramResult run = runTool(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_THAT(run.standardError, StartsWith("quorvilander-tool: "));
}

// Covers missing or unknown subcommands and options, a --url with no value and a stray word after
// fetch. It also covers a missing or unknown type, defaults that do not fit their type and extra
// words after the default.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ToolRemoteUsage,
    ::testing::Values(UsageCase{"NoSubcommand", {}}, UsageCase{"UnknownSubcommand", {"pull"}},
                      UsageCase{"UrlWithoutAddress", {"fetch", "--url"}}, UsageCase{"FetchWithAWord", {"fetch", "extra"}},
                      UsageCase{"UnknownOption", {"fetch", "--address", "https://example.com/"}},
                      UsageCase{"GetWithoutType", {"get", "limit"}}, UsageCase{"UnknownType", {"get", "limit", "float"}},
                      UsageCase{"IntDefaultNotANumber", {"get", "limit", "int", "seven"}},
                      UsageCase{"BoolDefaultNotABoolean", {"get", "limit", "bool", "maybe"}},
                      UsageCase{"TooManyWords", {"get", "limit", "int", "1", "2"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvilander
