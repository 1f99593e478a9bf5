#pragma once

#include <string>
#include <string_view>

namespace quorvilander {

// A row of the history screen: the page's title over its address.
class HistoryTableViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "HistoryTableViewCell";

    virtual ~HistoryTableViewCell() = default;
    virtual void setTitleText(const std::string& text) = 0;
    virtual void setUrlText(const std::string& text) = 0;
};

}  // namespace quorvilander
