/*
 * Fetches a JSON remote configuration with libsoup, honouring expiry, throttling and ETags, and
 * serves the activated values from a store. fetch checks the address and asks
 * planRemoteConfigFetch whether to answer from stored values, report throttling or go to the
 * network; only the last case makes a self-owned Request, tracked in pending_. A request goes
 * through send, onSent and answer, then loops through readMore and onRead until bodyReceived
 * parses and stores the document. Each failure and each end of that chain calls finish, which
 * frees the request and runs its completion. completeLater posts the answers that need no network
 * through the main queue, so no completion runs inside fetch.
 */
#include "linux/services/SoupRemoteConfigClient.h"

#include <utility>

#include "linux/services/HttpRetryAfter.h"

namespace quorvilander::linux_host {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Not named in libsoup 3.2's status list.
constexpr guint statusTooManyRequests = 429;
// Each read asks for at most 64 KiB, so a larger body takes several rounds of readMore and onRead.
constexpr gsize readChunkSize = 64 * 1024;

bool isLocalHost(const char* host)
{
    // Case-insensitive, so LOCALHOST passes too.
    return g_ascii_strcasecmp(host, "127.0.0.1") == 0 || g_ascii_strcasecmp(host, "localhost") == 0;
}
// The wait is held to the longest one, so that no date or number can overflow the time arithmetic.
std::optional<TimePoint> retryAfterDeadline(const char* header, TimePoint now)
{
    // No deadline for a missing or unreadable header.
    if (auto seconds = retryAfterSeconds(header, now))
        return remoteConfigRetryDeadline(now, *seconds);
    return std::nullopt;
}

std::optional<RemoteConfigError> asError(std::optional<std::string> description)
{
    if (!description)
        return std::nullopt;
    return RemoteConfigError{std::move(*description)};
}

std::string userAgent()
{
    return std::string("Quorvilander/") + build::version;
}

}  // namespace

std::optional<std::string> remoteConfigAddressProblem(std::string_view url)
{
    const std::string text(url);
    g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return "The remote configuration address is not valid: " + text;
    const char* host = g_uri_get_host(uri);
    if (!host || !*host)
        return "The remote configuration address has no host: " + text;
    // GUri gives the scheme in lower case.
    const char* scheme = g_uri_get_scheme(uri);
    if (g_strcmp0(scheme, "https") == 0 || (g_strcmp0(scheme, "http") == 0 && isLocalHost(host)))
        return std::nullopt;
    return "The remote configuration must be fetched over HTTPS: " + text;
}

// One fetch that went to the network. It owns itself from the request to its completion; the
// client only keeps a pointer so that it can cancel it.
struct SoupRemoteConfigClient::Request {
    SoupRemoteConfigClient* owner = nullptr;  // null once the client is gone
    RemoteConfigFetchState state;             // as stored when the fetch started
    FetchCompletion completion;
    std::chrono::seconds timeout{};
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    // Held from answer onward so that the stream stays open across reads.
    GObjectPtr<GInputStream> body;
    // The body read so far, never longer than maximumDocumentSize.
    std::string received;
    // The GLib timeout id, 0 once the timer has fired.
    guint timeoutSource = 0;
    bool timedOut = false;
    // Set when a redirect led to an address the client must not fetch from.
    std::optional<std::string> refusedRedirect;

    // Picks the message in order: a refused redirect, then a timeout, then a client that is gone,
    // then libsoup's error. Example: a timeout of 1 s reads "1 second" and one of 10 s reads "10
    // seconds".
    std::string describe(const GError* error) const
    {
        if (refusedRedirect)
            return *refusedRedirect;
        if (timedOut)
            return "The remote configuration server did not answer within " + std::to_string(timeout.count())
                + (timeout == std::chrono::seconds(1) ? " second" : " seconds");
        if (!owner)
            return "The fetch was cancelled";
        return error ? error->message : "The fetch failed";
    }
};

SoupRemoteConfigClient::SoupRemoteConfigClient()
    : SoupRemoteConfigClient(Options{})
{
}

SoupRemoteConfigClient::SoupRemoteConfigClient(Options options)
    : options_(std::move(options))
    , clock_(options_.clock ? options_.clock : std::make_shared<SystemClock>())
    , store_(options_.store ? *options_.store : standardPreferences())
    , session_(GObjectPtr<SoupSession>::adopt(soup_session_new_with_options("user-agent", userAgent().c_str(), nullptr)))
{
}

SoupRemoteConfigClient::~SoupRemoteConfigClient()
{
    // Cancelling may complete a request at once, so each is detached before it is cancelled.
    const auto pending = std::exchange(pending_, {});
    for (Request* request : pending) {
        request->owner = nullptr;
        g_cancellable_cancel(request->cancellable.get());
    }
}

void SoupRemoteConfigClient::configure()
{
    // Everything this client needs (the session, the activated values from the store) is set up
    // when it is made.
}

void SoupRemoteConfigClient::fetch(std::chrono::seconds expiration, FetchCompletion completion)
{
    // An empty address is checked first and fails without contacting anything.
    if (options_.url.empty()) {
        completeLater(std::move(completion), RemoteConfigFetchStatus::failure,
                      "No remote configuration address was set when this program was built");
        return;
    }
    if (auto problem = remoteConfigAddressProblem(options_.url)) {
        completeLater(std::move(completion), RemoteConfigFetchStatus::failure, std::move(problem));
        return;
    }
    // The state stored for this address, the clock's time and the caller's expiration decide
    // whether the network is needed.
    RemoteConfigFetchState state = store_.fetchState(options_.url);
    switch (planRemoteConfigFetch(state, clock_->now(), expiration)) {
    case RemoteConfigFetchPlan::useFetchedValues:
        completeLater(std::move(completion), RemoteConfigFetchStatus::success, std::nullopt);
        return;
    case RemoteConfigFetchPlan::throttled:
        completeLater(std::move(completion), RemoteConfigFetchStatus::throttled, std::nullopt);
        return;
    // Only this case goes on to make a request.
    case RemoteConfigFetchPlan::request:
        break;
    }
    auto request = std::make_unique<Request>();
    request->owner = this;
    // The state travels with the request so that answer can update and save it on a 304 or a 429.
    request->state = std::move(state);
    request->completion = std::move(completion);
    request->timeout = options_.timeout;
    send(std::move(request));
}

void SoupRemoteConfigClient::send(std::unique_ptr<Request> request)
{
    request->message = GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", options_.url.c_str()));
    // soup_message_new returns null for an address libsoup cannot parse.
    if (!request->message) {
        completeLater(std::move(request->completion), RemoteConfigFetchStatus::failure,
                      "The remote configuration address is not valid: " + options_.url);
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(request->message.get());
    soup_message_headers_replace(headers, "Accept", "application/json");
    // Only worth asking when there are fetched values that a 304 would keep.
    const auto& etag = request->state.etag;
    // An ETag holding CR or LF is not sent, since it would break the header line.
    if (etag && request->state.values && etag->find_first_of("\r\n") == std::string::npos)
        soup_message_headers_replace(headers, "If-None-Match", etag->c_str());

    Request* pending = request.release();
    pending_.insert(pending);
    // libsoup follows redirects by itself; the new address is checked before it is asked.
    g_signal_connect(pending->message.get(), "notify::uri", G_CALLBACK(onRedirect), pending);
    // The timeout, kept in seconds, becomes milliseconds for GLib: 30 s arms 30000 ms.
    pending->timeoutSource = g_timeout_add(static_cast<guint>(std::chrono::milliseconds(pending->timeout).count()),
                                           onTimeout, pending);
    soup_session_send_async(session_.get(), pending->message.get(), G_PRIORITY_DEFAULT, pending->cancellable.get(),
                            onSent, pending);
}

void SoupRemoteConfigClient::onRedirect(SoupMessage* message, GParamSpec*, gpointer data)
{
    auto* request = static_cast<Request*>(data);
    g_autofree char* url = g_uri_to_string(soup_message_get_uri(message));
    if (auto problem = remoteConfigAddressProblem(url)) {
        request->refusedRedirect = std::move(problem);
        // The cancel ends the send with an error, and describe then names this refusal ahead of
        // any other reason.
        g_cancellable_cancel(request->cancellable.get());
    }
}

gboolean SoupRemoteConfigClient::onTimeout(gpointer data)
{
    auto* request = static_cast<Request*>(data);
    // The source ends with this call; cancelling may finish (and free) the request right away.
    request->timeoutSource = 0;
    request->timedOut = true;
    g_cancellable_cancel(request->cancellable.get());
    return G_SOURCE_REMOVE;
}

void SoupRemoteConfigClient::onSent(GObject* session, GAsyncResult* result, gpointer data)
{
    auto* request = static_cast<Request*>(data);
    g_autoptr(GError) error = nullptr;
    auto body = GObjectPtr<GInputStream>::adopt(soup_session_send_finish(SOUP_SESSION(session), result, &error));
    // A client that went away while the send was ending also takes this path, reported as
    // cancelled.
    if (!body || !request->owner) {
        finish(request, RemoteConfigFetchStatus::failure, request->describe(error));
        return;
    }
    // answer is a member call, so it is reached only while owner is set.
    request->owner->answer(request, body.get());
}

void SoupRemoteConfigClient::answer(Request* request, GInputStream* body)
{
    SoupMessage* message = request->message.get();
    const guint status = soup_message_get_status(message);
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    RemoteConfigFetchState& state = request->state;
    // A 304 counts only when values are stored: the old values stay, the fetch time is renewed and
    // any throttle is cleared. A 304 without stored values ends in the failure branch below as
    // "HTTP 304".
    if (status == SOUP_STATUS_NOT_MODIFIED && state.values) {
        state.fetchedAt = clock_->now();
        state.retryAfter.reset();
        store_.saveFetchState(state);
        finish(request, RemoteConfigFetchStatus::success, std::nullopt);
        return;
    }
    if (status == statusTooManyRequests) {
        // The state is saved even when the header gives no deadline; retryAfter is then empty.
        state.retryAfter = retryAfterDeadline(soup_message_headers_get_one(headers, "Retry-After"), clock_->now());
        store_.saveFetchState(state);
        finish(request, RemoteConfigFetchStatus::throttled, std::nullopt);
        return;
    }
    if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
        const char* reason = soup_message_get_reason_phrase(message);
        // Example: a 503 with the reason phrase "Service Unavailable" reads "HTTP 503 Service
        // Unavailable".
        std::string description = "HTTP " + std::to_string(status);
        if (reason && *reason)
            description += std::string(" ") + reason;
        finish(request, RemoteConfigFetchStatus::failure, std::move(description));
        return;
    }
    const char* mediaType = soup_message_headers_get_content_type(headers, nullptr);
    // A missing Content-Type is passed on as nothing, leaving the verdict to
    // remoteConfigMediaTypeProblem.
    if (auto problem = remoteConfigMediaTypeProblem(mediaType ? std::optional<std::string_view>(mediaType) : std::nullopt)) {
        finish(request, RemoteConfigFetchStatus::failure, std::move(problem));
        return;
    }
    // Retained, because the reference onSent adopted is dropped when onSent returns.
    request->body = GObjectPtr<GInputStream>::retain(body);
    readMore(request);
}

void SoupRemoteConfigClient::readMore(Request* request)
{
    // Reads use the request's cancellable and the timer stays armed, so the timeout and the
    // destructor also stop the body read.
    g_input_stream_read_bytes_async(request->body.get(), readChunkSize, G_PRIORITY_DEFAULT,
                                    request->cancellable.get(), onRead, request);
}

void SoupRemoteConfigClient::onRead(GObject* stream, GAsyncResult* result, gpointer data)
{
    auto* request = static_cast<Request*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, &error);
    if (!bytes || !request->owner) {
        finish(request, RemoteConfigFetchStatus::failure, request->describe(error));
        return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty chunk marks the end of the body.
    if (size == 0) {
        request->owner->bodyReceived(request);
        return;
    }
    // The check comes before appending, so received never grows past maximumDocumentSize; a body
    // one byte over fails on its last chunk.
    if (request->received.size() + size > maximumDocumentSize) {
        finish(request, RemoteConfigFetchStatus::failure, "The remote configuration is larger than 1 MiB");
        return;
    }
    request->received.append(chunk, size);
    readMore(request);
}

void SoupRemoteConfigClient::bodyReceived(Request* request)
{
    // The body is parsed only once it is complete; a document without values fails with the
    // parser's error and stores nothing.
    RemoteConfigDocument document = parseRemoteConfigDocument(request->received);
    if (!document.values) {
        finish(request, RemoteConfigFetchStatus::failure, std::move(document.error));
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(request->message.get());
    const char* etag = soup_message_headers_get_one(headers, "ETag");
    // A full answer replaces the stored state with the new values, the new ETag or none, the
    // current time and no throttle.
    store_.saveFetchState({.url = options_.url,
                           .etag = etag ? std::optional<std::string>(etag) : std::nullopt,
                           .fetchedAt = clock_->now(),
                           .values = std::move(document.values),
                           .retryAfter = std::nullopt});
    finish(request, RemoteConfigFetchStatus::success, std::nullopt);
}

void SoupRemoteConfigClient::finish(Request* request, RemoteConfigFetchStatus status, std::optional<std::string> error)
{
    std::unique_ptr<Request> owned(request);
    // The redirect handler is disconnected first, so that no notify can reach the freed request.
    g_signal_handlers_disconnect_by_data(request->message.get(), request);
    if (request->timeoutSource)
        g_source_remove(request->timeoutSource);
    if (request->owner)
        request->owner->pending_.erase(request);
    // The completion runs last, after the request has left pending_ and its timer is removed.
    if (request->completion)
        request->completion(status, asError(std::move(error)));
}

void SoupRemoteConfigClient::completeLater(FetchCompletion completion, RemoteConfigFetchStatus status,
                                           std::optional<std::string> error)
{
    // The error is converted here, so the posted call holds only what it reports.
    mainLoop_.async([completion = std::move(completion), status, reported = asError(std::move(error))] {
        if (completion)
            completion(status, reported);
    });
}

void SoupRemoteConfigClient::activate(ActivateCompletion completion)
{
    // Activation happens at once; only its report is posted.
    const bool changed = store_.activate();
    mainLoop_.async([completion = std::move(completion), changed] {
        if (completion)
            completion(changed, std::nullopt);
    });
}

RemoteConfigValue SoupRemoteConfigClient::configValue(std::string_view key) const
{
    // A key with no active value gives a default RemoteConfigValue.
    if (auto value = store_.activeValue(key))
        return {std::move(*value), RemoteConfigSource::remote};
    return {};
}

std::vector<std::string> SoupRemoteConfigClient::keysWithPrefix(std::string_view prefix) const
{
    return store_.activeKeys(prefix);
}

}  // namespace quorvilander::linux_host
