#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/RemoteConfigDocument.h"
#include "storage/PreferencesStore.h"

namespace quorvilander {

// What is known about fetching from one address: the values last fetched and when, the entity
// tag they came with, and the moment before which the service asked not to be asked again.
struct RemoteConfigFetchState {
    std::string url;
    std::optional<std::string> etag;
    std::optional<std::chrono::system_clock::time_point> fetchedAt;
    std::optional<RemoteConfigValues> values;
    std::optional<std::chrono::system_clock::time_point> retryAfter;

    friend bool operator==(const RemoteConfigFetchState&, const RemoteConfigFetchState&) = default;
};

enum class RemoteConfigFetchPlan { useFetchedValues, throttled, request };

// The longest the client stays away when the service asks it to wait. A longer wish (a bogus or
// hostile Retry-After) would stop the app's remote settings for good; it is cut to this.
inline constexpr std::chrono::hours longestRemoteConfigWait{24};

// The moment before which the service is not asked again: `now` plus the wait the service asked
// for, in whole seconds (any 64-bit count), cut to 0 ... `longestRemoteConfigWait`. Never overflows.
std::chrono::system_clock::time_point remoteConfigRetryDeadline(std::chrono::system_clock::time_point now,
                                                                std::int64_t waitSeconds);

// Values fetched less than `expiration` ago answer the fetch; otherwise the service is asked,
// unless it asked to be left alone until a moment that has not come yet. A stored moment more than
// `longestRemoteConfigWait` ahead was not set by this code (or the clock went back) and is ignored.
RemoteConfigFetchPlan planRemoteConfigFetch(const RemoteConfigFetchState& state,
                                            std::chrono::system_clock::time_point now,
                                            std::chrono::seconds expiration);

// The fetched and the activated remote values, kept in the preferences store as JSON texts so
// that the last activated values survive a restart. The activated values are also held in
// memory; lookups are safe from any thread.
class RemoteConfigStore {
public:
    static constexpr const char* fetchStateKey = "REMOTE_CONFIG_FETCHED";
    static constexpr const char* activeValuesKey = "REMOTE_CONFIG_ACTIVE";

    // Loads the activated values; unreadable ones are left out with one console line.
    explicit RemoteConfigStore(PreferencesStore& store);

    // The stored state for `url`; an empty one when the store holds none, holds one for another
    // address, or holds one it cannot read.
    RemoteConfigFetchState fetchState(std::string_view url) const;
    void saveFetchState(const RemoteConfigFetchState& state);

    // Makes the last fetched values, from whatever address, the active ones. True when they
    // differ from the active ones before; nothing changes when nothing was fetched.
    bool activate();

    std::optional<std::string> activeValue(std::string_view key) const;
    // Sorted.
    std::vector<std::string> activeKeys(std::string_view prefix) const;

private:
    PreferencesStore& store_;
    mutable std::mutex mutex_;
    RemoteConfigValues active_;
};

}  // namespace quorvilander
