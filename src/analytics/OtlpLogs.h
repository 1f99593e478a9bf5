#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnalyticsClient.h"

namespace quorvilander {

// One usage event as it waits in the upload queue and leaves in an OTLP log record.
struct QueuedEvent {
    std::int64_t id = 0;             // the queue's order; 0 before it is queued
    std::int64_t timeUnixNano = 0;   // when it was raised
    std::string name;                // the record's body
    AnalyticsParameters attributes;  // already without identifying values
};

// True for text that could name a place or a person's page: an address ("https://...", "www.",
// "file:"), a host name ("example.org", "mail.example.co.uk"), an IP address, an e-mail address,
// or any text under a key that says it holds one (url, address, host, title, ...). Such an
// attribute never leaves the device.
bool isIdentifyingAttribute(std::string_view key, std::string_view value);

// The attributes that may be uploaded: identifying ones are left out, keys and event names are
// held to a plain form (letters, digits, '_', '.', '-', at most 64 characters).
AnalyticsParameters uploadableAttributes(const AnalyticsParameters& attributes);
bool isUploadableEventName(std::string_view name);

// The events as one OTLP/HTTP JSON logs request (resourceLogs / scopeLogs / logRecords): each a
// record with timeUnixNano and observedTimeUnixNano (decimal text, as OTLP JSON writes 64-bit
// numbers), severityText "INFO", the event name as its string body and its attributes (text as
// stringValue, numbers as intValue). The resource names the service and its version.
std::string encodeOtlpLogsRequest(const std::vector<QueuedEvent>& events, std::int64_t observedUnixNano);

// The size one event adds to a request, for the queue's byte bound.
std::size_t encodedEventSize(const QueuedEvent& event);

}  // namespace quorvilander
