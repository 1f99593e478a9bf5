#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "BuildConfig.h"
#include "linux/services/GLibMainQueue.h"
#include "linux/services/GObjectPtr.h"
#include "platform/Clock.h"
#include "platform/RemoteConfigClient.h"
#include "remote/RemoteConfigStore.h"
#include "storage/PreferencesStore.h"

namespace quorvilander::linux_host {

// Why the client will not fetch from the address, or nothing when it may: HTTPS to any host,
// plain HTTP only to 127.0.0.1 or localhost.
std::optional<std::string> remoteConfigAddressProblem(std::string_view url);

// The remote configuration as one JSON object fetched with an HTTP GET (libsoup). Fetched and
// activated values are kept in the preferences store, so the last activated values survive a
// restart. Fetch and activate are called on the thread of the default main context and complete
// there; lookups are safe from any thread.
class SoupRemoteConfigClient final : public RemoteConfigClient {
public:
    struct Options {
        // The document's address; empty means fetching is off and every fetch fails.
        std::string url = build::remoteConfigUrl;
        // standardPreferences() when null.
        PreferencesStore* store = nullptr;
        // The wall clock when null.
        std::shared_ptr<const Clock> clock;
        // The longest a fetch may take, from the request to the last byte of the answer.
        std::chrono::seconds timeout{15};
    };

    // Larger answers are refused rather than held in memory and in the store.
    static constexpr std::size_t maximumDocumentSize = 1024 * 1024;

    SoupRemoteConfigClient();
    explicit SoupRemoteConfigClient(Options options);
    // Cancels the fetches in flight; their completions still run, with a failure.
    ~SoupRemoteConfigClient() override;

    SoupRemoteConfigClient(const SoupRemoteConfigClient&) = delete;
    SoupRemoteConfigClient& operator=(const SoupRemoteConfigClient&) = delete;

    void configure() override;
    void fetch(std::chrono::seconds expiration, FetchCompletion completion) override;
    void activate(ActivateCompletion completion) override;
    RemoteConfigValue configValue(std::string_view key) const override;
    std::vector<std::string> keysWithPrefix(std::string_view prefix) const override;

private:
    struct Request;

    void send(std::unique_ptr<Request> request);
    static void onSent(GObject* session, GAsyncResult* result, gpointer data);
    static void onRead(GObject* stream, GAsyncResult* result, gpointer data);
    static gboolean onTimeout(gpointer data);
    static void onRedirect(SoupMessage* message, GParamSpec*, gpointer data);
    static void readMore(Request* request);
    void answer(Request* request, GInputStream* body);
    void bodyReceived(Request* request);
    static void finish(Request* request, RemoteConfigFetchStatus status, std::optional<std::string> error);
    void completeLater(FetchCompletion completion, RemoteConfigFetchStatus status, std::optional<std::string> error);

    Options options_;
    std::shared_ptr<const Clock> clock_;
    RemoteConfigStore store_;
    GObjectPtr<SoupSession> session_;
    GLibMainQueue mainLoop_;
    std::set<Request*> pending_;
};

}  // namespace quorvilander::linux_host
