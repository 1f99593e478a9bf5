#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace quorvilander::linux_host {

// One call this object has put on the GLib main loop for later. It is removed when the object
// goes, so the call never reaches an owner that is gone; arming it again replaces the waiting
// call. Main thread only.
class MainLoopSource {
public:
    MainLoopSource() = default;
    ~MainLoopSource() { cancel(); }
    MainLoopSource(const MainLoopSource&) = delete;
    MainLoopSource& operator=(const MainLoopSource&) = delete;

    // Runs the call once, after the delay.
    void runOnceAfter(std::chrono::milliseconds delay, std::function<void()> call)
    {
        cancel();
        auto* data = new Pending{this, std::move(call)};
        id_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &Pending::run, data, &Pending::release);
    }

    void cancel()
    {
        if (id_ != 0)
            g_source_remove(id_);
        id_ = 0;
    }

    bool isPending() const { return id_ != 0; }

private:
    struct Pending {
        MainLoopSource* owner;
        std::function<void()> call;

        static gboolean run(gpointer data)
        {
            auto* pending = static_cast<Pending*>(data);
            pending->owner->id_ = 0;
            auto call = std::move(pending->call);
            call();
            return G_SOURCE_REMOVE;
        }
        static void release(gpointer data) { delete static_cast<Pending*>(data); }
    };

    guint id_ = 0;
};

}  // namespace quorvilander::linux_host
