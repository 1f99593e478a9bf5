#pragma once

#include <string>

namespace quorvilander {

// What the app asks of a page's web view. The browser page extends its use; the text-size owner
// only runs scripts in it.
class WebView {
public:
    virtual ~WebView() = default;
    // Runs the script in the page's main frame; the result is not used.
    virtual void evaluateJavaScript(const std::string& script) = 0;
};

}  // namespace quorvilander
