#pragma once

#include <memory>
#include <string>

#include "platform/Haptics.h"

namespace quorvilander {

enum class SliderAnimation { none, animated };

// The text-size slider as the panel sees it. The toolkit's slider forwards every value the user
// moves it to (FontOptionsView::sliderValueChanged) and shows what it is told here.
class FontOptionsSlider {
public:
    virtual ~FontOptionsSlider() = default;
    virtual void setValue(double value, SliderAnimation animation) = 0;
    // Where the slider starts: the lowest step the page shown offers (the upper end stays
    // FontOptionsView::maximumValue).
    virtual void setLowerEnd(double value) = 0;
};

// The page, told of each new whole-step offset the user settles on.
class FontOptionsViewDelegate {
public:
    virtual ~FontOptionsViewDelegate() = default;
    virtual void fontOptionsValueChanged(double value) = 0;
};

// The text-size panel's behaviour: the slider snaps to whole steps, and each new step gives one
// haptic tick and one call to the delegate. It offers no step below the lowest one that changes
// the page's text (FontSizeManager::lowestFontOffset). Main thread only.
class FontOptionsView {
public:
    // The slider's range, in whole steps (the face distance recognizer uses the same offsets).
    static constexpr double minimumValue = -8;
    static constexpr double maximumValue = 15;
    static constexpr double stepSize = 1;

    // Places the slider at the shared FontSizeManager's offset, without animation. The slider and
    // the haptics must outlive the panel (the toolkit panel owns all three).
    FontOptionsView(FontOptionsSlider& valuesSlider, Haptics& impactFeedback);

    FontOptionsView(const FontOptionsView&) = delete;
    FontOptionsView& operator=(const FontOptionsView&) = delete;

    // Held weakly; a call is skipped while none is set or after it is gone.
    std::weak_ptr<FontOptionsViewDelegate> delegate;

    // The slider's value-changed action.
    void sliderValueChanged(double value);

    // Moves the slider to the shared FontSizeManager's offset as the page draws it, and its lower
    // end to the page's lowest step (the page does this each time it shows the panel and when
    // the lowest step changes).
    void showCurrentFontOffset(SliderAnimation animation);

    // What a screen reader says for the slider at a whole step, in the user's language: the text
    // size in percent (each step adds `percentPerStep`) and how many steps it is from the normal
    // size, e.g. "115%, 3 steps larger".
    static std::string valueText(int step, double percentPerStep);

    // The last whole step seen; 0 when the panel is created, whatever the slider shows.
    int lastValue() const { return lastValue_; }

private:
    FontOptionsSlider& valuesSlider_;
    Haptics& impactFeedback_;
    int lastValue_ = 0;
};

}  // namespace quorvilander
