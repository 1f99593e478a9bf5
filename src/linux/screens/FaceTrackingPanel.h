#pragma once

#include <gtk/gtk.h>

#include <string>

#include "facetracking/FaceTrackingView.h"
#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"

namespace quorvilander::linux_host {

// The face tracking panel on GTK: the layout "FaceTrackingView" with its two linked toggle
// buttons as the near/far segmented control, driving the panel's behaviour, and its status line
// and picture showing what face tracking sees. The top corners are rounded by the panel's style,
// which follows every size change.
class FaceTrackingPanel final : private SegmentedControl, private FaceTrackingStatusDisplay {
public:
    static constexpr int cornerRadius = 8;

    FaceTrackingPanel();
    ~FaceTrackingPanel() override;
    FaceTrackingPanel(const FaceTrackingPanel&) = delete;
    FaceTrackingPanel& operator=(const FaceTrackingPanel&) = delete;

    GtkWidget* widget() const { return root_.get(); }
    GtkToggleButton* segment(int index) const { return index == 0 ? near_ : far_; }
    FaceTrackingView& faceTrackingView() { return faceTrackingView_; }
    GtkLabel* statusLabel() const { return statusLabel_; }
    GtkLabel* explanationLabel() const { return explanation_; }
    GtkImage* statusImage() const { return statusImage_; }

private:
    int selectedSegmentIndex() const override;
    // Shows a segment chosen by the app; the control reports only what the user does.
    void setSelectedSegmentIndex(int index) override;
    static void onToggled(GtkToggleButton* button, gpointer self);
    void showStatus(FaceTrackingStatus status) override;

    GObjectPtr<GtkWidget> root_;
    GtkToggleButton* near_ = nullptr;
    GtkToggleButton* far_ = nullptr;
    GtkLabel* statusLabel_ = nullptr;
    GtkLabel* explanation_ = nullptr;
    GtkImage* statusImage_ = nullptr;
    // The layout's explanation, shown whenever there is a camera.
    std::string watchingExplanation_;
    bool settingSegment_ = false;
    FaceTrackingView faceTrackingView_;
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
