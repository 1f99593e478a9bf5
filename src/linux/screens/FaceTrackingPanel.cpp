/*
 * Builds the face tracking panel from its layout and acts as both the segmented control and the
 * status display of its own FaceTrackingView. The constructor connects both toggle buttons'
 * "toggled" signals to onToggled, which forwards only the user's choices to the view.
 * setSelectedSegmentIndex raises settingSegment_ around its own change so that the view is not
 * told about it. showStatus rewrites the status label's text and CSS classes, the icon and the
 * explanation for each status.
 */
#include "linux/screens/FaceTrackingPanel.h"

#include "linux/ui/LayoutResource.h"
#include "platform/Translation.h"

namespace quorvilander::linux_host {

FaceTrackingPanel::FaceTrackingPanel()
{
    auto layout = loadLayout("FaceTrackingView");
    // The root is retained so that the panel keeps it after the builder from loadLayout is
    // released.
    root_ = GObjectPtr<GtkWidget>::retain(layoutObject<GtkWidget>(layout.get(), "FaceTrackingView", GTK_TYPE_WIDGET));
    near_ = layoutObject<GtkToggleButton>(layout.get(), "nearSegment", GTK_TYPE_TOGGLE_BUTTON);
    far_ = layoutObject<GtkToggleButton>(layout.get(), "farSegment", GTK_TYPE_TOGGLE_BUTTON);
    statusLabel_ = layoutObject<GtkLabel>(layout.get(), "statusLabel", GTK_TYPE_LABEL);
    explanation_ = layoutObject<GtkLabel>(layout.get(), "explanation", GTK_TYPE_LABEL);
    statusImage_ = layoutObject<GtkImage>(layout.get(), "statusImage", GTK_TYPE_IMAGE);
    // Saved before any status replaces the text, so that showStatus can put the layout's wording
    // back once a camera is found.
    watchingExplanation_ = gtk_label_get_label(explanation_);
    faceTrackingView_.segmentedControl = this;
    faceTrackingView_.statusDisplay = this;
    signals_.connect(near_, "toggled", G_CALLBACK(onToggled), this);
    signals_.connect(far_, "toggled", G_CALLBACK(onToggled), this);
}

FaceTrackingPanel::~FaceTrackingPanel()
{
    // The view holds pointers to this panel and is destroyed after this body runs; clearing them
    // first keeps it from reaching a panel that is being torn down.
    faceTrackingView_.segmentedControl = nullptr;
    faceTrackingView_.statusDisplay = nullptr;
}

void FaceTrackingPanel::showStatus(FaceTrackingStatus status)
{
    GtkWidget* label = GTK_WIDGET(statusLabel_);
    // Both colour classes come off first, so only the class of the current status is left.
    gtk_widget_remove_css_class(label, "success");
    gtk_widget_remove_css_class(label, "warning");
    switch (status) {
    case FaceTrackingStatus::noFace:
        gtk_label_set_label(statusLabel_, _("No face in view"));
        break;
    case FaceTrackingStatus::faceInView:
        gtk_label_set_label(statusLabel_, _("Face in view"));
        gtk_widget_add_css_class(label, "success");
        break;
    case FaceTrackingStatus::noCamera:
        gtk_label_set_label(statusLabel_, _("No camera found"));
        gtk_widget_add_css_class(label, "warning");
        break;
    }
    // Dimmed text would wash out the colours that mark a face seen or a camera missing.
    if (status == FaceTrackingStatus::noFace)
        gtk_widget_add_css_class(label, "dim-label");
    else
        gtk_widget_remove_css_class(label, "dim-label");
    const bool noCamera = status == FaceTrackingStatus::noCamera;
    gtk_image_set_from_icon_name(statusImage_, noCamera ? "camera-disabled-symbolic" : "camera-web-symbolic");
    gtk_label_set_label(explanation_, noCamera ? _("Face tracking needs a camera and none was found. Until there is "
                                                   "one, the text keeps its size.")
                                               : watchingExplanation_.c_str());
}

int FaceTrackingPanel::selectedSegmentIndex() const
{
    if (gtk_toggle_button_get_active(near_))
        return FaceTrackingView::bigFontNearSegment;
    if (gtk_toggle_button_get_active(far_))
        return FaceTrackingView::bigFontFarSegment;
    // Neither button is active, so no segment is chosen.
    return -1;
}

void FaceTrackingPanel::setSelectedSegmentIndex(int index)
{
    settingSegment_ = true;
    // Any index other than bigFontNearSegment activates the far button.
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
