#include "browser/DecimalText.h"

#include <charconv>
#include <cmath>

namespace quorvilander {

std::string decimalText(double value)
{
    // Fixed notation of the largest double needs 309 digits before the point.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (std::isfinite(value) && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

}  // namespace quorvilander
