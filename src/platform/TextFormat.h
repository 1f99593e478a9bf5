#pragma once

#include <string>

namespace quorvilander {

// printf-style formatting into a string. Translated formats number their values ("%1$s",
// "%2$d") so that a translation can put them in another order.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorvilander
