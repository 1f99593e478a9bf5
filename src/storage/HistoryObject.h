#pragma once

#include <optional>
#include <string>

namespace quorvilander {

// One visited page. `date` is seconds since 2001-01-01 00:00:00 UTC, with fraction.
struct HistoryObject {
    std::string title;
    std::string url;
    std::optional<double> date;

    friend bool operator==(const HistoryObject&, const HistoryObject&) = default;
};

// The later date orders first, so an ascending sort puts the newest record first. Defined only
// between records that both have a date; callers leave dateless records out of any ordering.
inline bool operator<(const HistoryObject& a, const HistoryObject& b) { return *a.date > *b.date; }
inline bool operator>(const HistoryObject& a, const HistoryObject& b) { return b < a; }
inline bool operator<=(const HistoryObject& a, const HistoryObject& b) { return !(b < a); }
inline bool operator>=(const HistoryObject& a, const HistoryObject& b) { return !(a < b); }

}  // namespace quorvilander
