#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace quorvilander {

using AnalyticsValue = std::variant<std::string, std::int64_t>;
using AnalyticsParameters = std::map<std::string, AnalyticsValue>;

// A usage-analytics service. Every operation is safe from any thread.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    virtual void configure() = 0;
    // An event without parameters is sent with no dictionary at all (std::nullopt), never an empty one.
    virtual void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) = 0;
    virtual void setUserProperty(const std::string& name, const std::string& value) = 0;
    // The user no longer allows usage data: whatever is waiting to leave the device is forgotten,
    // never sent. A client that sends nothing anywhere has nothing to forget.
    virtual void discardUnsent() {}
};

}  // namespace quorvilander
