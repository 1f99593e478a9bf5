#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quorvilander {

// The collector's answer to one upload. `status` is the HTTP status, 0 when no answer came (the
// connection failed, the time ran out or the upload was cancelled); `problem` then says why.
struct CollectorResponse {
    int status = 0;
    // From Retry-After (seconds or an HTTP date), already in seconds from now; never negative.
    std::optional<std::chrono::seconds> retryAfter;
    std::string problem;
};

// Sends one JSON document to a usage-event collector with an HTTP POST. `post` is called on the
// main loop and its completion runs there, later, exactly once.
class CollectorTransport {
public:
    using Completion = std::function<void(CollectorResponse)>;
    virtual ~CollectorTransport() = default;
    virtual void post(const std::string& url, std::string body, Completion completion) = 0;
};

}  // namespace quorvilander
