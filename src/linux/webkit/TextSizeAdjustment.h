#pragma once

#include <optional>
#include <string_view>

namespace quorvilander::linux_host {

// The text zoom factors a page's text-size value may reach (1.0 is 100 %). The lower end is the
// smallest size the app itself asks for (offset -8 on a tablet, 40 %); the upper end keeps a page
// readable at all.
inline constexpr double minimumTextZoom = 0.4;
inline constexpr double maximumTextZoom = 3.0;

// The text zoom for a value assigned to the body's text-size-adjust style: a percentage text
// such as "107.5%" (surrounding spaces and a leading "+" allowed), clamped to the range above.
// Nothing for anything else: other units, keywords, NaN, infinities, over-long texts.
std::optional<double> textZoomForPostedText(std::string_view text);

// The same for a bare number, taken as a percentage (107.5 means 107.5 %).
std::optional<double> textZoomForPostedNumber(double percentage);

}  // namespace quorvilander::linux_host
