#include "browser/FontOptionsView.h"

#include <cmath>

#include "browser/FontSizeManager.h"

namespace quorvilander {

FontOptionsView::FontOptionsView(FontOptionsSlider& valuesSlider, Haptics& impactFeedback)
    : valuesSlider_(valuesSlider)
    , impactFeedback_(impactFeedback)
{
    showCurrentFontOffset(SliderAnimation::none);
}

void FontOptionsView::sliderValueChanged(double value)
{
    // std::round takes halves away from zero: 2.5 is 3 and -2.5 is -3.
    const int step = static_cast<int>(std::round(value));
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
    valuesSlider_.setValue(FontSizeManager::shared().currentFontOffset(), animation);
}

}  // namespace quorvilander
