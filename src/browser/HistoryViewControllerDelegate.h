#pragma once

#include <string>

namespace quorvilander {

// Told which address the user chose on the history screen; the browser page opens it.
class HistoryViewControllerDelegate {
public:
    virtual ~HistoryViewControllerDelegate() = default;
    virtual void didSelectHistoryURL(const std::string& url) = 0;
};

}  // namespace quorvilander
