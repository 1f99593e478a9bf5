#pragma once

#include "platform/SharedReplacement.h"
#include <functional>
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
    // The step the user chose (kept and stored as chosen, even below the page's lowest step).
    double currentFontOffset() const { return currentFontOffset_; }

    // The lowest step that changes the text of the page shown: WebKit draws zoomed text no
    // smaller than a floor, so on a page whose main text is small the lowest steps would all draw
    // alike (see lowestVisibleStep). FontOptionsView::minimumValue until the page has been measured.
    double lowestFontOffset() const { return lowestFontOffset_; }
    // The step the page is drawn at: the chosen one, raised to the page's lowest step.
    double appliedFontOffset() const;

    // Called when the lowest step of the page shown changes (the slider's range follows it).
    std::function<void()> onLowestFontOffsetChanged;

    // Every assignment, the same value included, prints the offset, recomputes the size and
    // applies it.
    void setCurrentFontOffset(double offset);

    // Asks the page shown for the size of its main text (the size most of its characters are set
    // in, at 100 %) and sets the lowest step from it. Run after each load; a view that cannot
    // answer leaves every step offered.
    void measurePageText();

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
    void computeFontSize();
    void setLowestFontOffset(double offset);

    std::weak_ptr<WebView> webView_;
    double defaultOffset_;
    double currentFontSize_ = defaultFontSize;
    double currentFontOffset_ = 0;
    double lowestFontOffset_;
    // Answers from a web view check it, so that none arrives after the manager is gone.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace quorvilander
