#pragma once

#include "platform/SharedReplacement.h"
#include <memory>
#include <string>

#include "platform/DeviceIdiom.h"
#include "platform/WebView.h"

namespace quorvilander {

class SettingsManager;

// The process-wide owner of the page text size: the offset in whole steps, the percentage it
// makes, and the web view the size is applied to. Main thread only.
class FontSizeManager {
public:
    // Created on first use from the shared SettingsManager and the process's device (deviceInfo()).
    static FontSizeManager& shared();

    // Starts from the offset stored under "LAST_FONT_OFFSET" (read as a 32-bit float, 0 when
    // nothing is stored), prints it and computes the size; no web view yet.
    FontSizeManager(const SettingsManager& settings, DeviceIdiom idiom);

    // Makes `shared()` answer with another instance for the life of this object (tests).
    using ScopedShared = SharedReplacement<FontSizeManager>::Scope;

    FontSizeManager(const FontSizeManager&) = delete;
    FontSizeManager& operator=(const FontSizeManager&) = delete;

    static constexpr double defaultFontSize = 100;
    // Percent per step.
    static constexpr double tabletOffset = 7.5;
    static constexpr double phoneOffset = 5;

    double defaultOffset() const { return defaultOffset_; }
    double currentFontSize() const { return currentFontSize_; }
    double currentFontOffset() const { return currentFontOffset_; }

    // Every assignment, the same value included, prints the offset, recomputes the size and
    // applies it.
    void setCurrentFontOffset(double offset);

    // Hands the manager the web view of the page now on screen, and applies the current size to it
    // at once, so the size follows the visible tab. The manager never keeps the view alive: once
    // the page that owns it is gone, nothing is run.
    void setWebView(std::weak_ptr<WebView> webView);

    // Runs the script for the current size in the web view, when there is one.
    void applyFontSize();

    // The script that sets the current size on the page body.
    std::string fontSizeScript() const;

private:
    void updateFontSize();

    std::weak_ptr<WebView> webView_;
    double defaultOffset_;
    double currentFontSize_ = defaultFontSize;
    double currentFontOffset_ = 0;
};

}  // namespace quorvilander
