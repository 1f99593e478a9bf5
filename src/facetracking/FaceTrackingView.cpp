/*
 * Carries the user's near/far choice between the panel's segmented control and the page delegate,
 * and records the tracking status and shows it.
 */
#include "facetracking/FaceTrackingView.h"

namespace quorvilander {

void FaceTrackingView::selectSegment(bool bigFontNear)
{
    if (segmentedControl)
        segmentedControl->setSelectedSegmentIndex(segmentForBigFontNear(bigFontNear));
}

void FaceTrackingView::segmentedControlValueChanged()
{
    if (!segmentedControl)
        return;
    const int index = segmentedControl->selectedSegmentIndex();
    // The delegate is held weakly, so once it is gone the choice is dropped. Any index other than
    // 0 counts as far.
    if (auto target = delegate.lock())
        target->bigFontNearSelected(index == bigFontNearSegment);
}

void FaceTrackingView::showStatus(FaceTrackingStatus status)
{
    // Stored even when no display is attached, so status() still reports it.
    status_ = status;
    if (statusDisplay)
        statusDisplay->showStatus(status);
}

}  // namespace quorvilander
