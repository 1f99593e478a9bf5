#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

namespace quorvilander::linux_host {

// A timed animation on a widget's frame clock (AdwTimedAnimation, linear): `tick` receives the
// elapsed fraction of the duration, from 0 to 1, once per frame; `done` runs once at the end.
// When the widget is not mapped, or animations are off, it jumps to 1 at once. Destroying the
// handle, or calling finish(), jumps to the end too, so `done` always runs exactly once.
class WidgetAnimation {
public:
    WidgetAnimation(GtkWidget* widget, double seconds, std::function<void(double)> tick, std::function<void()> done);
    ~WidgetAnimation();
    WidgetAnimation(const WidgetAnimation&) = delete;
    WidgetAnimation& operator=(const WidgetAnimation&) = delete;

    void play();
    void finish();
    bool finished() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quorvilander::linux_host
