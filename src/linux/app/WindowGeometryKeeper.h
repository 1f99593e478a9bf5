#pragma once

#include <gtk/gtk.h>

namespace quorvilander {
class PreferencesStore;
}

namespace quorvilander::linux_host {

// Opens the app's window at the size and maximised state it had when the app last ended, or, the
// first time, at a size that suits the screen (see ui/WindowGeometry.h), and keeps them at the end.
// Main thread.
class WindowGeometryKeeper {
public:
    explicit WindowGeometryKeeper(PreferencesStore& store) : store_(store) {}

    // Before the window is shown.
    void restore(GtkWindow* window);
    // When the app ends in order, while the window is still there.
    void keep(GtkWindow* window);

private:
    PreferencesStore& store_;
};

}  // namespace quorvilander::linux_host
