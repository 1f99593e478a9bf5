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

// What face tracking sees, as the panel tells the user.
enum class FaceTrackingStatus {
    // Watching, with no face in view (also before the first frame).
    noFace,
    faceInView,
    // Face tracking is on but there is no camera to watch with, or it stopped working.
    noCamera,
};

// The panel's status line and picture.
class FaceTrackingStatusDisplay {
public:
    virtual ~FaceTrackingStatusDisplay() = default;
    virtual void showStatus(FaceTrackingStatus status) = 0;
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
    // The widget's status line; it outlives this object or clears the pointer first.
    FaceTrackingStatusDisplay* statusDisplay = nullptr;

    // Shows the stored choice (the page calls it when it loads).
    void selectSegment(bool bigFontNear);
    // The control's value-changed action.
    void segmentedControlValueChanged();

    // Shows what face tracking sees (the page calls it as the recognizer reports).
    void showStatus(FaceTrackingStatus status);
    FaceTrackingStatus status() const { return status_; }

private:
    FaceTrackingStatus status_ = FaceTrackingStatus::noFace;
};

}  // namespace quorvilander
