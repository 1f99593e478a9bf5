/*
 * Turns a Retry-After value into seconds to wait, trying the delta-seconds form first and the
 * HTTP-date form second.
 */
#include "linux/services/HttpRetryAfter.h"

#include <libsoup/soup.h>

#include <charconv>
#include <string_view>

namespace quorvilander::linux_host {

std::optional<std::int64_t> retryAfterSeconds(const char* header, std::chrono::system_clock::time_point now)
{
    if (!header)
        return std::nullopt;
    const std::string_view text(header);
    // Only plain digits take this branch, so a sign, space or fraction goes on to the date parser.
    // Example: "120" gives 120.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
        std::int64_t seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // A count that exceeds int64, such as twenty nines, reads as INT64_MAX rather than
        // failing.
        if (error == std::errc::result_out_of_range)
            seconds = INT64_MAX;
        return seconds;
    }
    g_autoptr(GDateTime) date = soup_date_time_new_from_http_string(header);
    if (!date)
        return std::nullopt;
    // Both counts are seconds since 1970 within years 1 ... 9999, far from the 64-bit limits.
    const std::int64_t nowSeconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
    // A date 90 s before now gives -90; callers clamp it as they need.
    return g_date_time_to_unix(date) - nowSeconds;
}

}  // namespace quorvilander::linux_host
