#pragma once

#include <string>
#include <string_view>

namespace quorvilander {

// The section header shared by the history and settings screens: one title. The host makes it
// from the layout resource named after the class.
class DefaultHeaderTableViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "DefaultHeaderTableViewCell";
    // Every section header of both screens is this high, in logical pixels.
    static constexpr double height = 44.0;

    virtual ~DefaultHeaderTableViewCell() = default;
    virtual void setTitleText(const std::string& text) = 0;
};

}  // namespace quorvilander
