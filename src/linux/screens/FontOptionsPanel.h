#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "browser/FontOptionsView.h"
#include "linux/services/GObjectPtr.h"
#include "linux/services/LibfeedbackHaptics.h"
#include "linux/services/SignalConnections.h"

namespace quorvilander::linux_host {

// The text-size panel on GTK: the layout "FontOptionsView" with its slider, driving the panel's
// behaviour (snapping to whole steps, the haptic tick, the report to the page).
class FontOptionsPanel final : private FontOptionsSlider {
public:
    FontOptionsPanel();
    FontOptionsPanel(const FontOptionsPanel&) = delete;
    FontOptionsPanel& operator=(const FontOptionsPanel&) = delete;

    GtkWidget* widget() const { return root_.get(); }
    GtkRange* slider() const { return slider_; }
    FontOptionsView& fontOptionsView() { return *fontOptionsView_; }

private:
    // Shows a value chosen by the app; the slider reports only what the user does.
    void setValue(double value, SliderAnimation animation) override;
    void setLowerEnd(double value) override;
    static void onValueChanged(GtkRange* range, gpointer self);

    GObjectPtr<GtkWidget> root_;
    GtkRange* slider_ = nullptr;
    gulong valueChangedHandler_ = 0;
    LibfeedbackHaptics impactFeedback_;
    std::unique_ptr<FontOptionsView> fontOptionsView_;
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
