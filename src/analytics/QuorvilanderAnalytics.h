#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analytics/AnalyticsEvent.h"
#include "platform/AnalyticsClient.h"
#include "platform/PageWebView.h"

namespace quorvilander {

// The consent gate in front of the analytics client: nothing reaches the client unless
// "SEND_USAGE_DATA" reads true at that moment, and, on a first run, not before the user could
// have read the privacy words of the tutorial. Safe from any thread.
class QuorvilanderAnalytics {
public:
    QuorvilanderAnalytics() = delete;

    static void logEvent(const std::string& name);
    // "error" is the error's domain, code and fixed description ("g-io-error-quark 39: The
    // connection was refused"), "unknown" without an error: never a host, address or page text.
    static void logNavigationError(const std::optional<NavigationError>& error);
    static void logSliderFontValueSelected(std::int64_t value);
    static void logFaceRecognitionFontValueSelected(std::int64_t value);

    // A user property (the experiments taken part in). It is a fact about this run rather than an
    // event, so it is kept, the latest value per name, until it may be sent: it goes to the client
    // at once while usage data is allowed and nothing is held, else before the next event that is.
    static void setUserProperty(const std::string& name, const std::string& value);

    // On a first run the user has not yet seen the privacy words (the tutorial's last page) when
    // the first events are raised. From this call on, events and user properties are kept in
    // memory (at most `maximumHeldEvents` events), not sent.
    static void holdUntilPrivacyNoticeSeen();
    // The privacy words are on screen (or the tutorial is closed): what was held is sent when
    // usage data is allowed now and dropped when it is not; later events pass the gate as usual.
    static void privacyNoticeSeen();
    static bool isHolding();

    // "SEND_USAGE_DATA" as it reads now.
    static bool usageDataAllowed();
    // The user switched usage data off: what is held is dropped and the client forgets whatever it
    // had not yet sent.
    static void usageDataWithdrawn();
    static constexpr std::size_t maximumHeldEvents = 64;

    // The process's client; nullptr drops everything. Set once at start-up (tests: per fixture).
    // Setting it also forgets whatever is held or kept.
    static void setClient(std::shared_ptr<AnalyticsClient> client);
    static std::shared_ptr<AnalyticsClient> client();

private:
    static void send(const std::string& name, const std::optional<AnalyticsParameters>& parameters);
};

}  // namespace quorvilander
