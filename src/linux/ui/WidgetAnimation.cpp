/*
 * Runs a libadwaita timed animation from 0 to 1 on the widget's frame clock and forwards each
 * frame's value to `tick`. State sits on the heap so both C callbacks keep one pointer to it, and
 * its `finished` flag lets `done` run just once. `done` can come from the animation's "done"
 * signal or from finish(); the destructor calls finish() before it disconnects the signals.
 */
#include "linux/ui/WidgetAnimation.h"

#include <adwaita.h>

#include <algorithm>
#include <cmath>

#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"

namespace quorvilander::linux_host {

// Held through unique_ptr so the address given as user data to the target and the signal stays the
// same while the handle lives.
struct WidgetAnimation::State {
    GObjectPtr<AdwAnimation> animation;
    std::function<void(double)> tick;
    std::function<void()> done;
    bool finished = false;
    SignalConnections signals;
};

WidgetAnimation::WidgetAnimation(GtkWidget* widget, double seconds, std::function<void(double)> tick,
                                 std::function<void()> done)
    : state_(std::make_unique<State>())
{
    state_->tick = std::move(tick);
    state_->done = std::move(done);
    AdwAnimationTarget* target = adw_callback_animation_target_new(
        +[](double value, gpointer data) {
            auto* state = static_cast<State*>(data);
            if (state->tick)
                state->tick(value);
        },
        state_.get(), nullptr);
    // Seconds become whole milliseconds within one hour: 0.25 gives 250, a negative value gives 0,
    // NaN or infinity gives 0, and 5000 is capped at 3600000.
    const double milliseconds = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 3600000.0) : 0.0;
    state_->animation = GObjectPtr<AdwAnimation>::adopt(
        adw_timed_animation_new(widget, 0.0, 1.0, static_cast<guint>(std::lround(milliseconds)), target));
    adw_timed_animation_set_easing(ADW_TIMED_ANIMATION(state_->animation.get()), ADW_LINEAR);
    state_->signals.connect(state_->animation.get(), "done", G_CALLBACK(+[](AdwAnimation*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->finished)
            return;
        state->finished = true;
        if (auto done = std::move(state->done))
            done();
    }), state_.get());
}

WidgetAnimation::~WidgetAnimation()
{
    // Runs before the signals are disconnected, so the skip's "done" handler can still mark the
    // animation finished and run `done`.
    finish();
    state_->signals.disconnectAll();
}

void WidgetAnimation::play()
{
    adw_animation_play(state_->animation.get());
}

void WidgetAnimation::finish()
{
    if (state_->finished)
        return;
    // Skipping runs the last tick (value 1) and then "done".
    adw_animation_skip(state_->animation.get());
    // Covers a skip that did not reach the "done" handler; `done` still runs here, and the shared
    // flag keeps it from running twice.
    if (!state_->finished) {
        state_->finished = true;
        if (auto done = std::move(state_->done))
            done();
    }
}

bool WidgetAnimation::finished() const
{
    return state_->finished;
}

}  // namespace quorvilander::linux_host
