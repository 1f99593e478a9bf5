#include "linux/screens/FaceTrackingPanel.h"

#include "linux/ui/LayoutResource.h"

namespace quorvilander::linux_host {

FaceTrackingPanel::FaceTrackingPanel()
{
    auto layout = loadLayout("FaceTrackingView");
    root_ = GObjectPtr<GtkWidget>::retain(layoutObject<GtkWidget>(layout.get(), "FaceTrackingView", GTK_TYPE_WIDGET));
    near_ = layoutObject<GtkToggleButton>(layout.get(), "nearSegment", GTK_TYPE_TOGGLE_BUTTON);
    far_ = layoutObject<GtkToggleButton>(layout.get(), "farSegment", GTK_TYPE_TOGGLE_BUTTON);
    faceTrackingView_.segmentedControl = this;
    signals_.connect(near_, "toggled", G_CALLBACK(onToggled), this);
    signals_.connect(far_, "toggled", G_CALLBACK(onToggled), this);
}

FaceTrackingPanel::~FaceTrackingPanel()
{
    faceTrackingView_.segmentedControl = nullptr;
}

int FaceTrackingPanel::selectedSegmentIndex() const
{
    if (gtk_toggle_button_get_active(near_))
        return FaceTrackingView::bigFontNearSegment;
    if (gtk_toggle_button_get_active(far_))
        return FaceTrackingView::bigFontFarSegment;
    return -1;
}

void FaceTrackingPanel::setSelectedSegmentIndex(int index)
{
    settingSegment_ = true;
    gtk_toggle_button_set_active(index == FaceTrackingView::bigFontNearSegment ? near_ : far_, TRUE);
    settingSegment_ = false;
}

void FaceTrackingPanel::onToggled(GtkToggleButton* button, gpointer data)
{
    auto* self = static_cast<FaceTrackingPanel*>(data);
    // The button that was let go of reports too; only the newly chosen one counts.
    if (self->settingSegment_ || !gtk_toggle_button_get_active(button))
        return;
    self->faceTrackingView_.segmentedControlValueChanged();
}

}  // namespace quorvilander::linux_host
