#include "browser/FontSizeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "browser/DecimalText.h"
#include "browser/FontOptionsView.h"
#include "browser/LowestVisibleStep.h"
#include "platform/Console.h"
#include "storage/SettingsManager.h"

namespace quorvilander {

namespace {

// The size, in CSS px at 100 %, that most of the page's visible characters are set in; an empty
// text when the page has none. WebKit's -webkit-text-zoom: reset takes the text zoom out of the
// computed sizes while they are read (and the floor with it); the style goes before the script
// ends, so nothing is drawn with it. At most the first 4000 text nodes are read, which bounds the
// cost on a long page and still samples its main text.
constexpr const char* mainTextSizeScript = R"JS((() => {
    const body = document.body;
    if (!body)
        return '';
    const reset = document.createElement('style');
    reset.textContent = '* { -webkit-text-zoom: reset !important; }';
    (document.head || document.documentElement).appendChild(reset);
    const characters = new Map();
    try {
        const walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
        let read = 0;
        for (let node = walker.nextNode(); node && read < 4000; node = walker.nextNode()) {
            const element = node.parentElement;
            if (!element || /^(SCRIPT|STYLE|NOSCRIPT|TEMPLATE)$/.test(element.tagName))
                continue;
            const length = node.data.trim().length;
            if (!length)
                continue;
            ++read;
            const style = getComputedStyle(element);
            if (style.visibility !== 'visible' || !element.getClientRects().length)
                continue;
            const size = parseFloat(style.fontSize);
            if (size > 0)
                characters.set(size, (characters.get(size) || 0) + length);
        }
    } finally {
        reset.remove();
    }
    let main = 0;
    let most = 0;
    for (const [size, count] of characters) {
        if (count > most) {
            main = size;
            most = count;
        }
    }
    return main ? String(main) : '';
})())JS";

}  // namespace

FontSizeManager& FontSizeManager::shared()
{
    if (FontSizeManager* instance = SharedReplacement<FontSizeManager>::current())
        return *instance;
    static FontSizeManager instance(SettingsManager::shared(), deviceInfo().idiom());
    return instance;
}

FontSizeManager::FontSizeManager(const SettingsManager& settings, DeviceIdiom idiom)
    : defaultOffset_(idiom == DeviceIdiom::tablet ? tabletOffset : phoneOffset)
    , lowestFontOffset_(FontOptionsView::minimumValue)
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

double FontSizeManager::appliedFontOffset() const
{
    return std::max(currentFontOffset_, lowestFontOffset_);
}

void FontSizeManager::setWebView(std::weak_ptr<WebView> webView)
{
    webView_ = std::move(webView);
    // Another page: its text has not been measured yet.
    lowestFontOffset_ = FontOptionsView::minimumValue;
    computeFontSize();
    applyFontSize();
    if (onLowestFontOffsetChanged)
        onLowestFontOffsetChanged();
    measurePageText();
}

void FontSizeManager::measurePageText()
{
    auto webView = webView_.lock();
    if (!webView)
        return;
    webView->evaluateJavaScriptWithResult(mainTextSizeScript, [this, alive = std::weak_ptr<const int>(lifetime_), measured = webView_](std::optional<std::string> answer) {
        // The answer counts only while this manager lives and for the page still shown.
        if (alive.expired() || measured.owner_before(webView_) || webView_.owner_before(measured) || measured.expired())
            return;
        double pixels = 0;
        if (answer) {
            char* end = nullptr;
            pixels = std::strtod(answer->c_str(), &end);
            if (end == answer->c_str())
                pixels = 0;
        }
        setLowestFontOffset(lowestVisibleStep(pixels, defaultOffset_, static_cast<int>(FontOptionsView::minimumValue)));
    });
}

void FontSizeManager::setLowestFontOffset(double offset)
{
    if (offset == lowestFontOffset_)
        return;
    lowestFontOffset_ = offset;
    const double size = currentFontSize_;
    computeFontSize();
    if (currentFontSize_ != size)
        applyFontSize();
    if (onLowestFontOffsetChanged)
        onLowestFontOffsetChanged();
}

void FontSizeManager::computeFontSize()
{
    currentFontSize_ = defaultFontSize + appliedFontOffset() * defaultOffset_;
}

void FontSizeManager::updateFontSize()
{
    consolePrint("Current font offset: " + decimalText(currentFontOffset_));
    computeFontSize();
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
