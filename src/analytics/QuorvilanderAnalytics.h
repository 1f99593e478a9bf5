#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analytics/AnalyticsEvent.h"
#include "platform/AnalyticsClient.h"

namespace quorvilander {

// The consent gate in front of the analytics client: an event leaves the app only while
// "SEND_USAGE_DATA" reads true at the moment it is raised. Safe from any thread.
class QuorvilanderAnalytics {
public:
    QuorvilanderAnalytics() = delete;

    static void logEvent(const std::string& name);
    // `errorDescription` is the web view's description of the load error, if there was one.
    static void logNavigationError(const std::optional<std::string>& errorDescription);
    static void logSliderFontValueSelected(std::int64_t value);
    static void logFaceRecognitionFontValueSelected(std::int64_t value);

    // The process's client; nullptr drops everything. Set once at start-up (tests: per fixture).
    static void setClient(std::shared_ptr<AnalyticsClient> client);
    static std::shared_ptr<AnalyticsClient> client();

private:
    static void send(const std::string& name, const std::optional<AnalyticsParameters>& parameters);
};

}  // namespace quorvilander
