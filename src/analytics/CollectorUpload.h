#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analytics/EventQueue.h"
#include "platform/AnalyticsClient.h"
#include "platform/Clock.h"
#include "platform/CollectorTransport.h"
#include "platform/MainQueue.h"

namespace quorvilander {

// How long to wait before the next upload after `failures` failed ones in a row (1 or more): the
// first wait doubled for each further failure, up to the longest; never shorter than the
// collector's Retry-After, which is itself held to a day.
std::chrono::milliseconds collectorRetryDelay(int failures, std::optional<std::chrono::seconds> retryAfter,
                                              std::chrono::milliseconds firstWait,
                                              std::chrono::milliseconds longestWait);

// The analytics client that uploads usage events to an OpenTelemetry collector (OTLP/HTTP JSON
// logs, POSTed to <url>/v1/logs), beside the local log it keeps as before. Each event is queued on
// disk at once and sent in batches from the main loop, a while after the first waiting event, with
// exponential back-off after a failure. Consent is read again before each upload: while usage data
// is not allowed nothing is sent and the queue is emptied, and `discardUnsent` (the user switched
// usage data off) empties it at once. Attributes that could name a page, a host or a person are
// left out before an event is queued.
//
// Events and user properties may come from any thread; everything else runs on the main loop.
class CollectorUpload final : public AnalyticsClient, public std::enable_shared_from_this<CollectorUpload> {
public:
    struct Options {
        // The collector's base address; "/v1/logs" is added.
        std::string url;
        std::shared_ptr<EventQueue> queue;
        std::shared_ptr<CollectorTransport> transport;
        // True while the user allows usage data; read before every upload.
        std::function<bool()> consent;
        // The local log that is written as well (may be null).
        std::shared_ptr<AnalyticsClient> local;
        // The wall clock when null; the process main queue when null.
        std::shared_ptr<const Clock> clock;
        MainQueue* mainQueue = nullptr;
        std::size_t batchSize = 100;
        // From the first waiting event to its upload, so that events leave in batches.
        std::chrono::milliseconds batchDelay = std::chrono::seconds(30);
        std::chrono::milliseconds firstRetry = std::chrono::seconds(10);
        std::chrono::milliseconds longestRetry = std::chrono::hours(1);
    };

    // What a flush did: events accepted by the collector, events dropped (refused as too large or
    // malformed, or because usage data is not allowed), events still queued, and why it stopped
    // early, if it did.
    struct FlushResult {
        std::size_t sent = 0;
        std::size_t dropped = 0;
        std::size_t remaining = 0;
        bool consentWithheld = false;
        std::optional<std::string> problem;
    };
    using FlushCompletion = std::function<void(FlushResult)>;

    static std::shared_ptr<CollectorUpload> make(Options options);
    ~CollectorUpload() override;

    // Schedules the upload of events left queued by an earlier run.
    void configure() override;
    void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;
    // Uploaded as a "user_property" record with the attributes "name" and "value".
    void setUserProperty(const std::string& name, const std::string& value) override;
    void discardUnsent() override;

    // Sends every queued event now, batch after batch, without waiting between them; stops at the
    // first failure (the events stay queued). Main loop only.
    void flush(FlushCompletion completion);

    // The wait before the next scheduled upload, or nothing when none is scheduled (tests).
    std::optional<std::chrono::milliseconds> scheduledDelay() const { return scheduledDelay_; }
    int consecutiveFailures() const { return failures_; }

private:
    explicit CollectorUpload(Options options);

    void enqueue(std::string name, const AnalyticsParameters& attributes);
    void schedule(std::chrono::milliseconds delay);
    void sendBatch();
    void answered(const std::vector<std::int64_t>& ids, const CollectorResponse& response);
    void failed(const CollectorResponse& response, std::string problem);
    void finishFlush(std::optional<std::string> problem);
    bool dropAllWithoutConsent();

    Options options_;
    std::shared_ptr<const Clock> clock_;
    MainQueue& mainQueue_;
    std::string endpoint_;
    // Main loop only from here on.
    bool sending_ = false;
    int failures_ = 0;
    std::size_t batchLimit_;
    std::uint64_t scheduleGeneration_ = 0;
    std::optional<std::chrono::milliseconds> scheduledDelay_;
    std::optional<std::chrono::system_clock::time_point> scheduledAt_;
    FlushCompletion flushCompletion_;
    FlushResult flushResult_;
};

}  // namespace quorvilander
