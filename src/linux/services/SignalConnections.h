#pragma once

#include <glib-object.h>

#include <utility>
#include <vector>

namespace quorvilander::linux_host {

// Signal handlers an object connected to widgets that may outlive it; all are disconnected when
// it is destroyed.
class SignalConnections {
public:
    SignalConnections() = default;
    SignalConnections(const SignalConnections&) = delete;
    SignalConnections& operator=(const SignalConnections&) = delete;
    ~SignalConnections() { disconnectAll(); }

    // Ends every connection now (an owner that must stop hearing before it tears down the rest).
    void disconnectAll()
    {
        for (auto& [instance, handler] : connections_) {
            if (g_signal_handler_is_connected(instance, handler))
                g_signal_handler_disconnect(instance, handler);
            g_object_unref(instance);
        }
        connections_.clear();
    }

    gulong connect(gpointer instance, const char* signal, GCallback callback, gpointer data)
    {
        const gulong handler = g_signal_connect(instance, signal, callback, data);
        connections_.emplace_back(G_OBJECT(g_object_ref(instance)), handler);
        return handler;
    }

private:
    std::vector<std::pair<GObject*, gulong>> connections_;
};

}  // namespace quorvilander::linux_host
