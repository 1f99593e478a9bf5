#pragma once

#include <string>

namespace quorvilander {

// The shortest decimal text that reads back as the same 64-bit value, never in exponent form and
// always with a fractional part: 100 is "100.0", 107.5 stays "107.5", -8 is "-8.0". Infinities
// and NaN keep their usual spelling ("inf", "-inf", "nan").
std::string decimalText(double value);

}  // namespace quorvilander
