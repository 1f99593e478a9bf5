/*
 * Filters usage events before they are queued and encodes queued events as an OTLP/HTTP JSON logs
 * request. Event names and attribute keys must be plain words of at most 64 characters. An
 * attribute is dropped when one word of its key names identifying text, or when its string value
 * holds a scheme or address mark, a host-like word, a dotted IPv4 address or an IPv6-like run.
 * Each event becomes a log record whose body is its name, and all records of one request share one
 * resource and scope. encodedEventSize measures a record the same way for the queue's byte bound.
 */
#include "analytics/OtlpLogs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

#include "BuildConfig.h"

namespace quorvilander {
namespace {

constexpr std::size_t longestName = 64;

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool contains(std::string_view text, std::string_view part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return lower(a) == lower(b); })
        != text.end();
}

bool isPlainName(std::string_view name)
{
    if (name.empty() || name.size() > longestName)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // Only letters, digits, '_', '.' and '-' are allowed, so spaces, slashes and colons reject
        // a name.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
    });
}

// A run of letters, digits, '-' and '.' with at least one inner dot whose last label is two or
// more letters ("example.org") or which is four numbers ("192.168.1.1").
bool isHostLikeWord(std::string_view word)
{
    // Outer dots are cut first, so "example.org." still counts.
    while (!word.empty() && word.back() == '.')
        word.remove_suffix(1);
    while (!word.empty() && word.front() == '.')
        word.remove_prefix(1);
    const auto lastDot = word.rfind('.');
    // A word with no inner dot is never host-like.
    if (lastDot == std::string_view::npos || lastDot == 0)
        return false;
    const std::string_view last = word.substr(lastDot + 1);
    if (last.size() >= 2 && std::all_of(last.begin(), last.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return true;
    int labels = 0;
    std::size_t start = 0;
    while (start <= word.size()) {
        const auto end = std::min(word.find('.', start), word.size());
        const std::string_view label = word.substr(start, end - start);
        // An empty label, as in "1..2", or one over three digits ends the numeric test.
        if (label.empty() || label.size() > 3
            || !std::all_of(label.begin(), label.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return false;
        ++labels;
        start = end + 1;
    }
    return labels == 4;
}

bool mentionsHost(std::string_view value)
{
    std::size_t start = 0;
    while (start < value.size()) {
        // Words start at a letter or digit and run through letters, digits, '-' and '.', so "see
        // example.org/x" tests "see", "example.org" and "x".
        while (start < value.size() && !(std::isalnum(static_cast<unsigned char>(value[start]))))
            ++start;
        std::size_t end = start;
        while (end < value.size()
               && (std::isalnum(static_cast<unsigned char>(value[end])) || value[end] == '-' || value[end] == '.'))
            ++end;
        if (end > start && isHostLikeWord(value.substr(start, end - start)))
            return true;
        start = end;
    }
    return false;
}

// An IPv6 address: two or more colons among hexadecimal digits ("fe80::1", "[::1]").
bool mentionsIpv6(std::string_view value)
{
    // A run counts colons and hex digits and restarts at any other character: "fe80::1" has 2
    // colons in a run of 7, while "10:30" has only 1 colon.
    std::size_t run = 0;
    int colons = 0;
    for (char c : value) {
        if (c == ':') {
            ++colons;
            ++run;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            ++run;
        } else {
            if (colons >= 2 && run >= 3)
                return true;
            run = 0;
            colons = 0;
        }
    }
    return colons >= 2 && run >= 3;
}

// A key one of whose words ("page_url", "host.name", "Title") says what it holds.
bool keyNamesIdentifyingText(std::string_view key)
{
    // Words are matched whole after lowercasing: "page_count" matches "page", "pageCount" becomes
    // "pagecount" and does not.
    static constexpr std::array<std::string_view, 16> identifyingWords{
        "url", "urls", "uri", "address", "host", "hostname", "domain", "title", "page", "link",
        "href", "path", "query", "email", "ip", "referrer"};
    std::size_t start = 0;
    // Reaching key.size() lets a trailing separator yield a last empty word, which matches
    // nothing.
    while (start <= key.size()) {
        std::size_t end = start;
        while (end < key.size() && std::isalnum(static_cast<unsigned char>(key[end])))
            ++end;
        std::string word;
        for (char c : key.substr(start, end - start))
            word.push_back(lower(c));
        if (std::find(identifyingWords.begin(), identifyingWords.end(), word) != identifyingWords.end())
            return true;
        // Skips the separator that ended the word.
        start = end + 1;
    }
    return false;
}

nlohmann::json attributeValue(const AnalyticsValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return {{"stringValue", *text}};
    // OTLP JSON writes 64-bit integers as decimal text.
    return {{"intValue", std::to_string(std::get<std::int64_t>(value))}};
}

nlohmann::json logRecord(const QueuedEvent& event, std::int64_t observedUnixNano)
{
    nlohmann::json attributes = nlohmann::json::array();
    for (const auto& [key, value] : event.attributes)
        attributes.push_back({{"key", key}, {"value", attributeValue(value)}});
    // Times are decimal text like integer values; every record is INFO with severity number 9.
    return {{"timeUnixNano", std::to_string(event.timeUnixNano)},
            {"observedTimeUnixNano", std::to_string(observedUnixNano)},
            {"severityNumber", 9},
            {"severityText", "INFO"},
            {"body", {{"stringValue", event.name}}},
            {"attributes", std::move(attributes)}};
}

std::string dump(const nlohmann::json& json)
{
    // Invalid UTF-8 is replaced instead of throwing.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool isIdentifyingAttribute(std::string_view key, std::string_view value)
{
    if (keyNamesIdentifyingText(key))
        return true;
    // "@" catches e-mail addresses; the marks are matched anywhere in the value, ignoring case.
    static constexpr std::array identifyingMarks{"://", "www.", "file:", "data:", "about:", "javascript:", "mailto:",
                                                 "localhost", "@"};
    for (const char* mark : identifyingMarks) {
        if (contains(value, mark))
            return true;
    }
    return mentionsHost(value) || mentionsIpv6(value);
}

AnalyticsParameters uploadableAttributes(const AnalyticsParameters& attributes)
{
    AnalyticsParameters kept;
    for (const auto& [key, value] : attributes) {
        // Keys that are not plain are dropped before any check of the value.
        if (!isPlainName(key))
            continue;
        const auto* text = std::get_if<std::string>(&value);
        // Integer values are judged by their key alone.
        if (isIdentifyingAttribute(key, text ? std::string_view(*text) : std::string_view()))
            continue;
        kept.emplace(key, value);
    }
    return kept;
}

bool isUploadableEventName(std::string_view name)
{
    return isPlainName(name);
}

std::string encodeOtlpLogsRequest(const std::vector<QueuedEvent>& events, std::int64_t observedUnixNano)
{
    nlohmann::json records = nlohmann::json::array();
    for (const QueuedEvent& event : events)
        records.push_back(logRecord(event, observedUnixNano));
    const nlohmann::json resource = {
        {"attributes",
         {{{"key", "service.name"}, {"value", {{"stringValue", "quorvilander"}}}},
          {{"key", "service.version"}, {"value", {{"stringValue", build::version}}}}}}};
    const nlohmann::json request = {
        {"resourceLogs",
         {{{"resource", resource},
           {"scopeLogs", {{{"scope", {{"name", "quorvilander.analytics"}, {"version", build::version}}},
                           {"logRecords", std::move(records)}}}}}}}};
    return dump(request);
}

std::size_t encodedEventSize(const QueuedEvent& event)
{
    // The event's own time stands in for the observed time, so the size does not depend on when
    // the batch is sent.
    return dump(logRecord(event, event.timeUnixNano)).size();
}

}  // namespace quorvilander
