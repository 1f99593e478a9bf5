/*
 * Uploads usage documents to a collector with libsoup, each as a self-owned Upload that the
 * transport tracks in pending_. post refuses bad addresses up front and reports them through the
 * main queue. Otherwise it arms a timeout and starts the send. onTimeout only cancels, so the send
 * then ends in onSent, which hands the upload to finish. finish frees the upload, removes its
 * timer, unregisters it and runs the completion. The destructor detaches and cancels every pending
 * upload, which then complete with a cancellation message.
 */
#include "linux/services/SoupCollectorTransport.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "BuildConfig.h"
#include "linux/services/HttpRetryAfter.h"

namespace quorvilander::linux_host {

std::optional<std::string> collectorAddressProblem(std::string_view url)
{
    const std::string text(url);
    g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return "The collector address is not valid: " + text;
    const char* host = g_uri_get_host(uri);
    if (!host || !*host)
        return "The collector address has no host: " + text;
    const char* scheme = g_uri_get_scheme(uri);
    if (g_strcmp0(scheme, "https") == 0 || (g_strcmp0(scheme, "http") == 0 && g_strcmp0(host, "127.0.0.1") == 0))
        return std::nullopt;
    return "Usage data is sent over HTTPS only (plain HTTP only to 127.0.0.1): " + text;
}

// One upload, owned by itself from the request to its completion; the transport keeps a pointer
// so that it can cancel it.
struct SoupCollectorTransport::Upload {
    SoupCollectorTransport* owner = nullptr;  // null once the transport is gone
    Completion completion;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    // The GLib timeout id, 0 once it has fired; finish removes the source only while this is
    // non-zero.
    guint timeoutSource = 0;
    // Set by onTimeout so that onSent can tell a timeout from other cancellations.
    bool timedOut = false;
    // A copy of the transport's timeout, so that the message can be worded after the transport is
    // gone.
    std::chrono::milliseconds timeout{};
};

SoupCollectorTransport::SoupCollectorTransport(std::chrono::milliseconds timeout)
    : timeout_(timeout)
    , session_(GObjectPtr<SoupSession>::adopt(soup_session_new_with_options(
          "user-agent", (std::string("Quorvilander/") + build::version).c_str(), nullptr)))
{
}

SoupCollectorTransport::~SoupCollectorTransport()
{
    // Cancelling may complete an upload at once, so each is detached before it is cancelled.
    for (Upload* upload : std::exchange(pending_, {})) {
        upload->owner = nullptr;
        g_cancellable_cancel(upload->cancellable.get());
    }
}

void SoupCollectorTransport::post(const std::string& url, std::string body, Completion completion)
{
    if (auto problem = collectorAddressProblem(url)) {
        // Even a refused address completes on the main loop, never inside post; status 0 marks
        // that no request was made.
        mainLoop_.async([completion = std::move(completion), problem = std::move(*problem)] {
            completion({.status = 0, .retryAfter = std::nullopt, .problem = problem});
        });
        return;
    }
    auto upload = std::make_unique<Upload>();
    upload->owner = this;
    upload->completion = std::move(completion);
    upload->timeout = timeout_;
    upload->message = GObjectPtr<SoupMessage>::adopt(soup_message_new("POST", url.c_str()));
    // soup_message_new returns null for an address libsoup cannot parse, even one
    // collectorAddressProblem accepted.
    if (!upload->message) {
        mainLoop_.async([completion = std::move(upload->completion), url] {
            completion({.status = 0, .retryAfter = std::nullopt, .problem = "The collector address is not valid: " + url});
        });
        return;
    }
    soup_message_add_flags(upload->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    // g_bytes_new copies the body, so the string may go when post returns.
    g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(upload->message.get(), "application/json", bytes);

    // From here the upload owns itself, and only finish frees it.
    Upload* pending = upload.release();
    pending_.insert(pending);
    // A zero or negative timeout becomes 1 ms so that the timer still fires.
    pending->timeoutSource = g_timeout_add(static_cast<guint>(std::max<std::int64_t>(timeout_.count(), 1)), onTimeout, pending);
    soup_session_send_async(session_.get(), pending->message.get(), G_PRIORITY_DEFAULT, pending->cancellable.get(),
                            onSent, pending);
}

gboolean SoupCollectorTransport::onTimeout(gpointer data)
{
    auto* upload = static_cast<Upload*>(data);
    upload->timeoutSource = 0;
    upload->timedOut = true;
    // Cancelling makes the send end with an error, so the upload is finished in onSent and not
    // here.
    g_cancellable_cancel(upload->cancellable.get());
    return G_SOURCE_REMOVE;
}

void SoupCollectorTransport::onSent(GObject* session, GAsyncResult* result, gpointer data)
{
    auto* upload = static_cast<Upload*>(data);
    g_autoptr(GError) error = nullptr;
    // The answer's body is not needed: a collector's verdict is its status. Dropping the stream
    // closes the connection rather than reading an answer of any size.
    auto body = GObjectPtr<GInputStream>::adopt(soup_session_send_finish(SOUP_SESSION(session), result, &error));
    CollectorResponse response;
    if (!body) {
        // The reason is chosen in order: the timeout first, then a transport that is gone, then
        // libsoup's error.
        if (upload->timedOut) {
            const auto ms = upload->timeout.count();
            response.problem = "The collector did not answer within "
                + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
        } else if (!upload->owner) {
            response.problem = "The upload was cancelled";
        } else {
            response.problem = error ? error->message : "The upload failed";
        }
        finish(upload, std::move(response));
        return;
    }
    SoupMessage* message = upload->message.get();
    // Every HTTP status, error statuses included, is passed on as it is.
    response.status = static_cast<int>(soup_message_get_status(message));
    const char* retryAfter =
        soup_message_headers_get_one(soup_message_get_response_headers(message), "Retry-After");
    if (auto seconds = retryAfterSeconds(retryAfter, std::chrono::system_clock::now()))
        response.retryAfter = std::chrono::seconds(std::max<std::int64_t>(*seconds, 0));
    finish(upload, std::move(response));
}

void SoupCollectorTransport::finish(Upload* upload, CollectorResponse response)
{
    // Taken into a unique_ptr first, so the upload is freed on every path out of finish.
    std::unique_ptr<Upload> owned(upload);
    if (upload->timeoutSource)
        g_source_remove(upload->timeoutSource);
    // Without an owner the transport is gone and its set must not be touched.
    if (upload->owner)
        upload->owner->pending_.erase(upload);
    if (upload->completion)
        upload->completion(std::move(response));
}

}  // namespace quorvilander::linux_host
