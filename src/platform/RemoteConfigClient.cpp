/*
 * Names fetch statuses for console lines and holds the process's shared client, read and replaced
 * through the free atomic shared_ptr functions so that any thread may do either.
 */
#include "platform/RemoteConfigClient.h"

#include <atomic>

namespace quorvilander {
namespace {
// std::atomic<std::shared_ptr> is not in libstdc++ 12; the free atomic functions are.
std::shared_ptr<RemoteConfigClient> currentClient;
}

std::string_view remoteConfigFetchStatusName(RemoteConfigFetchStatus status)
{
    switch (status) {
    case RemoteConfigFetchStatus::noFetchYet:
        return "no-fetch-yet";
    case RemoteConfigFetchStatus::success:
        return "success";
    case RemoteConfigFetchStatus::failure:
        return "failure";
    case RemoteConfigFetchStatus::throttled:
        return "throttled";
    }
    // Reached only for a value outside the four enumerators, which is named like a failed fetch.
    return "failure";
}

std::shared_ptr<RemoteConfigClient> sharedRemoteConfigClient()
{
    return std::atomic_load(&currentClient);
}

void setSharedRemoteConfigClient(std::shared_ptr<RemoteConfigClient> client)
{
    std::atomic_store(&currentClient, std::move(client));
}

}  // namespace quorvilander
