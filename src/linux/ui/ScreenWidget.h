#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "linux/services/GObjectPtr.h"
#include "ui/ViewController.h"

namespace quorvilander::linux_host {

// The widget that shows a screen, held for the screen as its host view: the screen owns this, so
// the widget (and all it holds, a web view included) goes when the screen goes and no container
// shows it any more; nothing else keeps it. Main thread only.
class ScreenWidget final : public HostView {
public:
    explicit ScreenWidget(GtkWidget* widget);
    ~ScreenWidget() override;
    ScreenWidget(const ScreenWidget&) = delete;
    ScreenWidget& operator=(const ScreenWidget&) = delete;

    GtkWidget* widget() const { return widget_.get(); }

    // Makes the widget the screen's view.
    static void attach(ViewController& screen, GtkWidget* widget);
    // The widget that shows the screen; a navigation container gets its view on first use.
    // nullptr when the screen has none.
    static GtkWidget* widgetFor(const std::shared_ptr<ViewController>& screen);
    static GtkWidget* widgetFor(const ViewController* screen);

private:
    GObjectPtr<GtkWidget> widget_;
};

}  // namespace quorvilander::linux_host
