#pragma once

#include <ostream>

#include "storage/HistoryObject.h"

namespace quorvilander {

// Readable history records in test failure messages.
inline void PrintTo(const HistoryObject& object, std::ostream* out)
{
    *out << "{title: \"" << object.title << "\", url: \"" << object.url << "\", date: ";
    if (object.date)
        *out << *object.date;
    else
        *out << "none";
    *out << "}";
}

}  // namespace quorvilander
