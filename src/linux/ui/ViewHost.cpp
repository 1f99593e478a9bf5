/*
 * Maps each screen controller's address to its widget and keeps a weak pointer to tell whether the
 * controller still lives. Each attach first prunes entries whose controller has gone, unparenting
 * and releasing their widgets. widgetFor returns a live entry, or else asks the fallback maker and
 * attaches what it makes.
 */
#include "linux/ui/ViewHost.h"

#include "ui/ViewController.h"

namespace quorvilander::linux_host {

ViewHost& ViewHost::shared()
{
    static ViewHost host;
    return host;
}

void ViewHost::prune()
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.controller.expired()) {
            GtkWidget* widget = it->second.widget;
            it = entries_.erase(it);
            if (GtkWidget* parent = gtk_widget_get_parent(widget); parent && GTK_IS_WIDGET(parent))
                gtk_widget_unparent(widget);
            g_object_unref(widget);
        } else {
            ++it;
        }
    }
}

void ViewHost::attach(const std::shared_ptr<ViewController>& controller, GtkWidget* widget)
{
    if (!controller || !widget)
        return;
    prune();
    // Takes over a new widget's floating reference, or adds one to a widget owned elsewhere;
    // either way the map holds one reference.
    g_object_ref_sink(widget);
    auto& entry = entries_[controller.get()];
    // A second widget for the same controller replaces the first, whose reference is dropped.
    if (entry.widget)
        g_object_unref(entry.widget);
    entry = Entry{controller, widget};
}

GtkWidget* ViewHost::widgetFor(const std::shared_ptr<ViewController>& controller)
{
    if (!controller)
        return nullptr;
    // An expired entry whose address a new controller now reuses is not returned; attach then
    // prunes it.
    if (auto found = entries_.find(controller.get()); found != entries_.end() && !found->second.controller.expired())
        return found->second.widget;
    if (fallback_) {
        if (GtkWidget* widget = fallback_(controller)) {
            attach(controller, widget);
            return widget;
        }
    }
    return nullptr;
}

void ViewHost::setFallbackMaker(std::function<GtkWidget*(const std::shared_ptr<ViewController>&)> maker)
{
    fallback_ = std::move(maker);
}

}  // namespace quorvilander::linux_host
