#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvilander {

enum class RemoteConfigFetchStatus { noFetchYet, success, failure, throttled };

// "no-fetch-yet", "success", "failure" or "throttled": the form used in console lines and by the tool.
std::string_view remoteConfigFetchStatusName(RemoteConfigFetchStatus status);

// Why a fetch or an activation did not work, in words fit for a console line.
struct RemoteConfigError {
    std::string localizedDescription;
};

// Where a looked-up value comes from: the activated configuration, or nowhere (the empty text).
enum class RemoteConfigSource { remote, none };

struct RemoteConfigValue {
    std::string stringValue;
    RemoteConfigSource source = RemoteConfigSource::none;
};

// A remote-configuration service: values are fetched from the service, then activated; lookups
// only ever see activated values. Fetch and activate are started on the main loop and complete
// there, later, exactly once. Lookups are safe from any thread.
class RemoteConfigClient {
public:
    using FetchCompletion = std::function<void(RemoteConfigFetchStatus, std::optional<RemoteConfigError>)>;
    using ActivateCompletion = std::function<void(bool changed, std::optional<RemoteConfigError>)>;

    virtual ~RemoteConfigClient() = default;

    // Whatever the client needs before first use.
    virtual void configure() = 0;
    // May answer from values fetched less than `expiration` ago without asking the service.
    virtual void fetch(std::chrono::seconds expiration, FetchCompletion completion) = 0;
    // Makes the last fetched values the ones lookups see.
    virtual void activate(ActivateCompletion completion) = 0;
    // The activated value; the empty text with source none when the key has none.
    virtual RemoteConfigValue configValue(std::string_view key) const = 0;
    // The activated keys that start with the prefix, sorted; the empty prefix gives every key.
    virtual std::vector<std::string> keysWithPrefix(std::string_view prefix) const = 0;
};

// The client of the process, set by the host at start-up (tests and tools: their own). Safe from
// any thread.
std::shared_ptr<RemoteConfigClient> sharedRemoteConfigClient();
void setSharedRemoteConfigClient(std::shared_ptr<RemoteConfigClient> client);

}  // namespace quorvilander
