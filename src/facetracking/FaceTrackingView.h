#pragma once

#include <memory>

namespace quorvilander {

// The page, told which way round the user wants the large text.
class FaceTrackingViewDelegate {
public:
    virtual ~FaceTrackingViewDelegate() = default;
    // True when segment 0 (large text while the face is near) was chosen, false for any other.
    // The page stores it under "BIG_FONT_NEAR_KEY".
    virtual void bigFontNearSelected(bool near) = 0;
};

// The near/far control as the panel's widget shows it.
class SegmentedControl {
public:
    virtual ~SegmentedControl() = default;
    virtual int selectedSegmentIndex() const = 0;
    virtual void setSelectedSegmentIndex(int index) = 0;
};

// The behaviour of the face tracking panel, driven by its widget: the widget owns this object,
// points `segmentedControl` at its control and calls `segmentedControlValueChanged` when the user
// picks a segment. The panel only reports the choice; storing it is the delegate's business.
class FaceTrackingView {
public:
    static constexpr int bigFontNearSegment = 0;
    static constexpr int bigFontFarSegment = 1;

    // The segment that shows a stored "BIG_FONT_NEAR_KEY".
    static int segmentForBigFontNear(bool bigFontNear) { return bigFontNear ? bigFontNearSegment : bigFontFarSegment; }

    // The widget's control; it outlives this object or clears the pointer first.
    SegmentedControl* segmentedControl = nullptr;
    std::weak_ptr<FaceTrackingViewDelegate> delegate;

    // Shows the stored choice (the page calls it when it loads).
    void selectSegment(bool bigFontNear);
    // The control's value-changed action.
    void segmentedControlValueChanged();
};

}  // namespace quorvilander
