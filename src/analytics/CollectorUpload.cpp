/*
 * Takes usage events and user properties from any thread and passes them to the optional local
 * client. Events with a plain name are filtered, time-stamped, stored in the on-disk queue and
 * uploaded in batches to the collector endpoint. All follow-up work is posted to the main queue,
 * where one generation counter decides which timer may still fire, so a newer schedule or a flush
 * overrides older timers without cancelling them. sendBatch posts the oldest events and answered
 * removes, shrinks, drops or backs off by status, then sends on or schedules the next batch. While
 * a flush completion is held, batches follow each other at once, and the first failure ends the
 * flush instead of backing off.
 */
#include "analytics/CollectorUpload.h"

#include <algorithm>
#include <utility>

#include "analytics/QuorvilanderAnalytics.h"
#include "platform/Console.h"

namespace quorvilander {
namespace {

using std::chrono::milliseconds;

// No collector's Retry-After keeps the events waiting longer than this.
constexpr std::chrono::hours longestRetryAfter{24};
// A 413 first halves the batch; a lone event refused with 413, or any batch refused with 400, is
// removed rather than retried.
constexpr int statusPayloadTooLarge = 413;
constexpr int statusBadRequest = 400;
constexpr const char* userPropertyEvent = "user_property";

// A URL already ending in the path is kept; otherwise trailing slashes are cut first, so a base
// ending in "//" still gets a single "/" before "v1/logs".
std::string endpointFor(std::string url)
{
    constexpr std::string_view path = "/v1/logs";
    if (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0)
        return url;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + std::string(path);
}

std::string describe(const CollectorResponse& response)
{
    // Status 0 means no HTTP answer arrived; the transport's own problem text is preferred when it
    // gave one.
    if (response.status == 0)
        return response.problem.empty() ? std::string("The collector did not answer") : response.problem;
    std::string text = "The collector answered HTTP " + std::to_string(response.status);
    if (response.retryAfter)
        text += " and asked to wait " + std::to_string(response.retryAfter->count()) + " s";
    return text;
}

}  // namespace

// With firstWait 10 s and longestWait 1 h, failures 3 gives 10 → 20 → 40 s; a Retry-After of 120 s
// raises that to 120 s, and one of 48 h is cut to 24 h, which may exceed longestWait.
milliseconds collectorRetryDelay(int failures, std::optional<std::chrono::seconds> retryAfter, milliseconds firstWait,
                                 milliseconds longestWait)
{
    milliseconds wait = firstWait;
    // Doubling stops once the wait reaches the longest, so a long run of failures cannot overflow;
    // failures of 0 or 1 give the first wait.
    for (int i = 1; i < failures && wait < longestWait; ++i)
        wait *= 2;
    wait = std::min(wait, longestWait);
    if (retryAfter)
        wait = std::max<milliseconds>(wait, std::min<std::chrono::seconds>(*retryAfter, longestRetryAfter));
    return wait;
}

std::shared_ptr<CollectorUpload> CollectorUpload::make(Options options)
{
    // The constructor is private so every instance is owned by a shared_ptr, which weak_from_this
    // in the posted callbacks needs.
    return std::shared_ptr<CollectorUpload>(new CollectorUpload(std::move(options)));
}

CollectorUpload::CollectorUpload(Options options)
    : options_(std::move(options))
    , clock_(options_.clock ? options_.clock : std::make_shared<SystemClock>())
    , mainQueue_(options_.mainQueue ? *options_.mainQueue : mainQueue())
    , endpoint_(endpointFor(options_.url))
    , batchLimit_(std::max<std::size_t>(options_.batchSize, 1))
{
    // Without a consent callback, the application-wide usage-data setting decides.
    if (!options_.consent)
        options_.consent = [] { return QuorvilanderAnalytics::usageDataAllowed(); };
}

CollectorUpload::~CollectorUpload() = default;

void CollectorUpload::configure()
{
    if (options_.local)
        options_.local->configure();
    std::weak_ptr<CollectorUpload> weak = weak_from_this();
    mainQueue_.async([weak] {
        // The weak reference makes the task a no-op if the uploader is gone; events left by an
        // earlier run wait one batch delay, like a first new event.
        if (auto self = weak.lock(); self && self->options_.queue->count() > 0)
            self->schedule(self->options_.batchDelay);
    });
}

void CollectorUpload::logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters)
{
    if (options_.local)
        options_.local->logEvent(name, parameters);
    // Missing parameters upload as an event with no attributes.
    enqueue(name, parameters.value_or(AnalyticsParameters{}));
}

void CollectorUpload::setUserProperty(const std::string& name, const std::string& value)
{
    if (options_.local)
        options_.local->setUserProperty(name, value);
    enqueue(userPropertyEvent, AnalyticsParameters{{"name", name}, {"value", value}});
}

void CollectorUpload::enqueue(std::string name, const AnalyticsParameters& attributes)
{
    // The local client has already been given the event; only the upload skips a name that is
    // empty, longer than 64 characters or holds other characters.
    if (!isUploadableEventName(name))
        return;
    QueuedEvent event;
    // Stamped when queued, on the calling thread, not when uploaded.
    event.timeUnixNano = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->now().time_since_epoch()).count();
    event.name = std::move(name);
    event.attributes = uploadableAttributes(attributes);
    options_.queue->push(event);
    std::weak_ptr<CollectorUpload> weak = weak_from_this();
    mainQueue_.async([weak] {
        auto self = weak.lock();
        // A batch on the way or a running flush already sends on from answered, so no timer is
        // needed.
        if (!self || self->sending_ || self->flushCompletion_)
            return;
        const bool full = self->options_.queue->count() >= self->options_.batchSize;
        // A full batch may leave at once, but never during back-off.
        const milliseconds delay = full && self->failures_ == 0 ? milliseconds(0) : self->options_.batchDelay;
        // A wait already set stays, unless a full batch may leave sooner; a back-off is kept.
        if (self->scheduledAt_ && (self->failures_ > 0 || *self->scheduledAt_ <= self->clock_->now() + delay))
            return;
        // Example: a 30 s wait set 10 s ago has 20 s left; an event that fills the batch gives now
        // + 0, earlier than that, so it reschedules to now, while a non-full event gives now + 30
        // s and the set wait stays.
        self->schedule(delay);
    });
}

void CollectorUpload::discardUnsent()
{
    options_.queue->clear();
}

void CollectorUpload::schedule(milliseconds delay)
{
    // Earlier timers still fire but find a newer generation and return.
    const std::uint64_t generation = ++scheduleGeneration_;
    scheduledDelay_ = delay;
    scheduledAt_ = clock_->now() + delay;
    std::weak_ptr<CollectorUpload> weak = weak_from_this();
    mainQueue_.after(delay, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->scheduleGeneration_ != generation)
            return;
        // Cleared before sending: from here no upload counts as scheduled until answered or failed
        // sets one.
        self->scheduledDelay_.reset();
        self->scheduledAt_.reset();
        self->sendBatch();
    });
}

void CollectorUpload::flush(FlushCompletion completion)
{
    // The counts start fresh for each flush.
    flushResult_ = {};
    flushCompletion_ = std::move(completion);
    // A scheduled upload is taken over by the flush; one on the way continues it when answered.
    ++scheduleGeneration_;
    scheduledDelay_.reset();
    scheduledAt_.reset();
    // With a batch already on the way, its answer continues the flush through answered.
    if (!sending_)
        sendBatch();
}

bool CollectorUpload::dropAllWithoutConsent()
{
    if (options_.consent())
        return false;
    // Events queued while usage data was allowed are not sent once it no longer is.
    flushResult_.dropped += options_.queue->count();
    flushResult_.consentWithheld = true;
    options_.queue->clear();
    return true;
}

void CollectorUpload::sendBatch()
{
    if (sending_)
        return;
    // Without consent a flush ends with no problem and consentWithheld set; outside a flush
    // finishFlush does nothing and no new timer is set.
    if (dropAllWithoutConsent()) {
        finishFlush(std::nullopt);
        return;
    }
    // batchLimit_ can be below batchSize after a 413 until the next 2xx.
    const std::vector<QueuedEvent> batch = options_.queue->oldest(batchLimit_);
    if (batch.empty()) {
        finishFlush(std::nullopt);
        return;
    }
    // Only these ids are removed on the answer, so events queued meanwhile stay.
    std::vector<std::int64_t> ids;
    for (const QueuedEvent& event : batch)
        ids.push_back(event.id);
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->now().time_since_epoch()).count();
    // Set before post, so an answer arriving while post still runs finds it set and clears it.
    sending_ = true;
    std::weak_ptr<CollectorUpload> weak = weak_from_this();
    // A destroyed uploader ignores the answer and its events stay on disk for a later run.
    options_.transport->post(endpoint_, encodeOtlpLogsRequest(batch, now), [weak, ids](CollectorResponse response) {
        if (auto self = weak.lock())
            self->answered(ids, response);
    });
}

void CollectorUpload::answered(const std::vector<std::int64_t>& ids, const CollectorResponse& response)
{
    sending_ = false;
    // Any 2xx ends the run of failures and restores the full batch size.
    if (response.status >= 200 && response.status < 300) {
        options_.queue->remove(ids);
        flushResult_.sent += ids.size();
        failures_ = 0;
        batchLimit_ = std::max<std::size_t>(options_.batchSize, 1);
    } else if (response.status == statusPayloadTooLarge && ids.size() > 1) {
        // Halve the batch until the collector takes it; a single event it refuses is dropped.
        batchLimit_ = ids.size() / 2;
    } else if (response.status == statusPayloadTooLarge || response.status == statusBadRequest) {
        // Sending the same events again would be refused again.
        options_.queue->remove(ids);
        // Counted outside a flush too; flush resets the counts before it starts.
        flushResult_.dropped += ids.size();
        consolePrint(describe(response) + "; " + std::to_string(ids.size()) + " usage event"
                     + (ids.size() == 1 ? " was" : "s were") + " dropped");
    } else {
        // Every other status, including 0, 429 and 5xx, keeps the events and backs off.
        failed(response, describe(response));
        return;
    }
    // After a 2xx, 413 or 400, a flush goes straight on; otherwise remaining events leave at once
    // without the batch delay.
    if (flushCompletion_)
        sendBatch();
    else if (options_.queue->count() > 0)
        schedule(milliseconds(0));
}

void CollectorUpload::failed(const CollectorResponse& response, std::string problem)
{
    // Counts failures across flushes; only a 2xx resets it.
    ++failures_;
    if (flushCompletion_) {
        finishFlush(std::move(problem));
        return;
    }
    // With the default options the third failure in a row waits 40 s.
    schedule(collectorRetryDelay(failures_, response.retryAfter, options_.firstRetry, options_.longestRetry));
}

void CollectorUpload::finishFlush(std::optional<std::string> problem)
{
    // Outside a flush there is no one to report to.
    if (!flushCompletion_)
        return;
    flushResult_.problem = std::move(problem);
    flushResult_.remaining = options_.queue->count();
    // Both are taken out before the call, so the completion may start another flush.
    auto completion = std::exchange(flushCompletion_, {});
    completion(std::exchange(flushResult_, {}));
}

}  // namespace quorvilander
