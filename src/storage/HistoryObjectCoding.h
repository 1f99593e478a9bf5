#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/HistoryObject.h"

namespace quorvilander {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, the origin of `HistoryObject::date`.
inline constexpr double historyReferenceDateUnixSeconds = 978307200.0;

// The encoded record: compact JSON with "title", "url" and, when the record has one, "date"
// (seconds since 2001-01-01 UTC, written in the shortest form that reads back as the same double).
// Every "<" is written as the escape \u003c, so an encoded record never contains the history
// separator "<!iEND!i>" and always reads back as the same record. Encoding fails (nothing) for a
// title or address that is not valid UTF-8 and for a date that is not a finite number.
std::optional<std::string> encodeHistoryObject(const HistoryObject& object);

// The encoded record, or the JSON literal null for no record; nothing when encoding fails.
std::optional<std::string> encodeOptionalHistoryObject(const std::optional<HistoryObject>& object);

// Reads one encoded record: members in any order, unknown members ignored, "title" and "url"
// required strings, "date" a number, null or absent. Anything else reads as nothing.
std::optional<HistoryObject> decodeHistoryObject(std::string_view text);

}  // namespace quorvilander
