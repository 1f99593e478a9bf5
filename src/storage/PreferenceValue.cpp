/*
 * Turns one stored, registered or absent value into the typed answers the stores give, and into a
 * type name or display text. Each reader tests the variant's alternatives in turn and ends on a
 * fixed fallback (false, nothing or 0), so a null pointer and a value of the wrong type read
 * alike. `narrowToFloat` serves both the float read and the display text.
 */
#include "storage/PreferenceValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quorvilander {
namespace {

// A double beyond the float range narrows to an infinity (a plain cast would be undefined).
float narrowToFloat(double value)
{
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < std::numeric_limits<float>::lowest())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

bool preferenceAsBool(const PreferenceValue* value)
{
    if (!value)
        return false;
    if (auto* b = std::get_if<bool>(value))
        return *b;
    if (auto* i = std::get_if<std::int64_t>(value))
        return *i != 0;
    if (auto* d = std::get_if<double>(value))
        return *d != 0.0;
    // Only the text alternative is left here. The match is exact and case-sensitive, so "Yes" or
    // "TRUE" reads false.
    const auto& text = std::get<std::string>(*value);
    return text == "true" || text == "YES" || text == "yes" || text == "1";
}

std::optional<std::string> preferenceAsString(const PreferenceValue* value)
{
    if (!value)
        return std::nullopt;
    if (auto* text = std::get_if<std::string>(value))
        return *text;
    return std::nullopt;
}

float preferenceAsFloat(const PreferenceValue* value)
{
    if (!value)
        return 0.0f;
    if (auto* d = std::get_if<double>(value))
        return narrowToFloat(*d);
    // Integers beyond 2^24 round to the nearest float: 16777217 reads 16777216.
    if (auto* i = std::get_if<std::int64_t>(value))
        return static_cast<float>(*i);
    if (auto* b = std::get_if<bool>(value))
        return *b ? 1.0f : 0.0f;
    return 0.0f;
}

std::int64_t preferenceAsInteger(const PreferenceValue* value)
{
    if (!value)
        return 0;
    if (auto* i = std::get_if<std::int64_t>(value))
        return *i;
    if (auto* d = std::get_if<double>(value)) {
        // NaN and both infinities read 0.
        if (!std::isfinite(*d))
            return 0;
        // The int64 limits convert to exactly 2^63 and -2^63, so these tests catch every double
        // the cast below could not hold. For example, 1e19 reads INT64_MAX.
        if (*d >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
            return std::numeric_limits<std::int64_t>::max();
        if (*d <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
            return std::numeric_limits<std::int64_t>::min();
        // Truncates toward zero: -2.7 reads -2.
        return static_cast<std::int64_t>(*d);
    }
    if (auto* b = std::get_if<bool>(value))
        return *b ? 1 : 0;
    return 0;
}

const char* preferenceTypeName(const PreferenceValue& value)
{
    // The indices follow the order of the variant's alternatives. The double alternative is named
    // "float".
    switch (value.index()) {
    case 0: return "bool";
    case 1: return "int";
    case 2: return "float";
    default: return "string";
    }
}

std::string preferenceDisplayText(const PreferenceValue& value)
{
    if (auto* b = std::get_if<bool>(&value))
        return *b ? "true" : "false";
    if (auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        char buffer[64];
        const float narrow = narrowToFloat(*d);
        // A double that equals its own float narrowing is printed in the float's shortest form.
        // The double 0.100000001490116… from 0.1f prints "0.1", and 0.1 itself prints "0.1" as a
        // double.
        auto result = static_cast<double>(narrow) == *d
            ? std::to_chars(buffer, buffer + sizeof buffer, narrow)
            : std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, result.ptr);
    }
    return std::get<std::string>(value);
}

}  // namespace quorvilander
