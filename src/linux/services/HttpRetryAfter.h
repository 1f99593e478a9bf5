#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvilander::linux_host {

// The wait a Retry-After header asks for, in seconds from `now`: a number of seconds (one too
// large for 64 bits reads as the largest), or an HTTP date (a date in the past gives a wait of 0
// or less). Nothing for a missing header or any other text. Callers hold the wait to their own
// longest one.
std::optional<std::int64_t> retryAfterSeconds(const char* header, std::chrono::system_clock::time_point now);

}  // namespace quorvilander::linux_host
