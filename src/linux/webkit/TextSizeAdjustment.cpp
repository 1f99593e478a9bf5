#include "linux/webkit/TextSizeAdjustment.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvilander::linux_host {

namespace {

// Longer than any percentage a person would write; keeps parsing cheap for hostile input.
constexpr std::size_t maximumTextLength = 64;

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view spaces = " \t\n\r\f";
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<double> textZoomForPostedNumber(double percentage)
{
    if (!std::isfinite(percentage))
        return std::nullopt;
    return std::clamp(percentage / 100, minimumTextZoom, maximumTextZoom);
}

std::optional<double> textZoomForPostedText(std::string_view text)
{
    if (text.size() > maximumTextLength)
        return std::nullopt;
    text = trimmed(text);
    if (text.size() < 2 || text.back() != '%')
        return std::nullopt;
    std::string_view number = text.substr(0, text.size() - 1);
    // from_chars takes a leading minus but not a plus; CSS allows either, not both.
    if (number.front() == '+') {
        number.remove_prefix(1);
        if (number.empty() || number.front() == '-')
            return std::nullopt;
    }
    double percentage = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), percentage);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return textZoomForPostedNumber(percentage);
}

}  // namespace quorvilander::linux_host
