#include "browser/FontSizeManager.h"

#include <atomic>
#include <cmath>

#include "browser/DecimalText.h"
#include "platform/Console.h"
#include "storage/SettingsManager.h"

namespace quorvilander {



FontSizeManager& FontSizeManager::shared()
{
    if (FontSizeManager* instance = SharedReplacement<FontSizeManager>::current())
        return *instance;
    static FontSizeManager instance(SettingsManager::shared(), deviceInfo().idiom());
    return instance;
}

FontSizeManager::FontSizeManager(const SettingsManager& settings, DeviceIdiom idiom)
    : defaultOffset_(idiom == DeviceIdiom::tablet ? tabletOffset : phoneOffset)
{
    const double stored = settings.userDefaults.floatForKey(settings.lastFontOffsetKey);
    // A damaged stored value (NaN or infinity) would make every later size meaningless.
    currentFontOffset_ = std::isfinite(stored) ? stored : 0;
    updateFontSize();
}

void FontSizeManager::setCurrentFontOffset(double offset)
{
    currentFontOffset_ = offset;
    updateFontSize();
}

void FontSizeManager::setWebView(std::weak_ptr<WebView> webView)
{
    webView_ = std::move(webView);
    applyFontSize();
}

void FontSizeManager::updateFontSize()
{
    consolePrint("Current font offset: " + decimalText(currentFontOffset_));
    currentFontSize_ = defaultFontSize + currentFontOffset_ * defaultOffset_;
    applyFontSize();
}

std::string FontSizeManager::fontSizeScript() const
{
    return "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '" +
           decimalText(currentFontSize_) + "%'";
}

void FontSizeManager::applyFontSize()
{
    if (auto webView = webView_.lock())
        webView->evaluateJavaScript(fontSizeScript());
}

}  // namespace quorvilander
