#include "browser/FontOptionsView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "browser/FontSizeManager.h"
#include "platform/TextFormat.h"
#include "platform/Translation.h"

namespace quorvilander {

FontOptionsView::FontOptionsView(FontOptionsSlider& valuesSlider, Haptics& impactFeedback)
    : valuesSlider_(valuesSlider)
    , impactFeedback_(impactFeedback)
{
    showCurrentFontOffset(SliderAnimation::none);
}

void FontOptionsView::sliderValueChanged(double value)
{
    // std::round takes halves away from zero: 2.5 is 3 and -2.5 is -3. A step below the page's
    // lowest one would draw like it.
    const int step = static_cast<int>(std::round(std::max(value, FontSizeManager::shared().lowestFontOffset())));
    // Decided and recorded before the slider is moved: a toolkit slider reports the snapped value
    // again from inside setValue, and that nested report must not count as a second change.
    const bool isNewStep = step != lastValue_;
    lastValue_ = step;
    valuesSlider_.setValue(step, SliderAnimation::animated);
    if (!isNewStep)
        return;
    impactFeedback_.selectionChanged();
    if (auto target = delegate.lock())
        target->fontOptionsValueChanged(step);
}

void FontOptionsView::showCurrentFontOffset(SliderAnimation animation)
{
    const FontSizeManager& sizes = FontSizeManager::shared();
    valuesSlider_.setLowerEnd(sizes.lowestFontOffset());
    valuesSlider_.setValue(sizes.appliedFontOffset(), animation);
}

std::string FontOptionsView::valueText(int step, double percentPerStep)
{
    const double percent = FontSizeManager::defaultFontSize + step * percentPerStep;
    const int steps = std::abs(step);
    // TRANSLATORS: what a screen reader says for the text-size slider: %1$g is the text size in
    // percent, %2$d the number of steps above the normal size.
    const char* larger = P_("%1$g%%, %2$d step larger", "%1$g%%, %2$d steps larger", steps);
    // TRANSLATORS: the same for a size below the normal one.
    const char* smaller = P_("%1$g%%, %2$d step smaller", "%1$g%%, %2$d steps smaller", steps);
    // TRANSLATORS: the slider at the normal text size; %1$g is its percent (100).
    const char* normal = _("%1$g%%, normal size");
    if (step == 0)
        return formatText(normal, percent);
    return formatText(step > 0 ? larger : smaller, percent, steps);
}

}  // namespace quorvilander
