#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>

namespace quorvilander {
class ViewController;
}

namespace quorvilander::linux_host {

// Pairs each screen controller with the GTK widget that shows it. The screen factories attach a
// widget when they make a controller; the window host looks the widget up to show the screen.
// The registry keeps one reference to each widget for as long as its controller lives. Main
// thread only.
class ViewHost {
public:
    static ViewHost& shared();

    void attach(const std::shared_ptr<ViewController>& controller, GtkWidget* widget);
    // The widget of the controller; nullptr when none was attached and no maker knows the class.
    GtkWidget* widgetFor(const std::shared_ptr<ViewController>& controller);
    // Makes widgets on demand for controllers made by the core (e.g. navigation containers).
    void setFallbackMaker(std::function<GtkWidget*(const std::shared_ptr<ViewController>&)> maker);

private:
    struct Entry {
        std::weak_ptr<ViewController> controller;
        GtkWidget* widget = nullptr;
    };
    void prune();

    std::map<const ViewController*, Entry> entries_;
    std::function<GtkWidget*(const std::shared_ptr<ViewController>&)> fallback_;
};

}  // namespace quorvilander::linux_host
