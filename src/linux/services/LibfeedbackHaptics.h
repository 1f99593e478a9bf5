#pragma once

#include "platform/Haptics.h"

namespace quorvilander::linux_host {

// Haptic ticks through libfeedback (the feedbackd daemon of Linux phones). The library is set up
// once per process, when the first instance is made. Where no daemon (or no session bus) is
// there, the ticks do nothing: no error reaches the user and the console gets one line at most.
// Main thread only; the ticks need the GLib main loop to be delivered.
class LibfeedbackHaptics final : public Haptics {
public:
    LibfeedbackHaptics();
    void selectionChanged() override;

    // The feedback theme's event for a control that settles on a new step.
    static constexpr const char* selectionEvent = "button-pressed";
};

}  // namespace quorvilander::linux_host
