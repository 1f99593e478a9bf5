#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvilander {

// What the app asks of a page's web view. The browser page extends its use; the text-size owner
// runs scripts in it and reads the size of the page's text.
class WebView {
public:
    virtual ~WebView() = default;
    // Runs the script in the page's main frame; the result is not used.
    virtual void evaluateJavaScript(const std::string& script) = 0;

    // Runs the script in the page's main frame and hands its result, as text, to `result` on the
    // main loop; nothing when the script fails or its value has no text form. A web view that
    // cannot return results does not run the script and answers nothing at once.
    using ScriptResult = std::function<void(std::optional<std::string>)>;
    virtual void evaluateJavaScriptWithResult(const std::string&, ScriptResult result)
    {
        if (result)
            result(std::nullopt);
    }
};

}  // namespace quorvilander
