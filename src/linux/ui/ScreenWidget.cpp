#include "linux/ui/ScreenWidget.h"

#include "linux/ui/GtkNavigationContainerView.h"
#include "ui/MainNavigationController.h"

namespace quorvilander::linux_host {

ScreenWidget::ScreenWidget(GtkWidget* widget)
    : widget_(GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(widget))))
{
}

// A widget that is still inside a container when its screen goes (a layer sliding away, a stack)
// stays there: the container holds it until it lets it go, and the widget goes then.
ScreenWidget::~ScreenWidget() = default;

void ScreenWidget::attach(ViewController& screen, GtkWidget* widget)
{
    if (widget)
        screen.setHostView(std::make_shared<ScreenWidget>(widget));
}

GtkWidget* ScreenWidget::widgetFor(const ViewController* screen)
{
    if (!screen)
        return nullptr;
    if (auto* shown = dynamic_cast<ScreenWidget*>(screen->hostView()))
        return shown->widget();
    return nullptr;
}

GtkWidget* ScreenWidget::widgetFor(const std::shared_ptr<ViewController>& screen)
{
    if (GtkWidget* widget = widgetFor(screen.get()))
        return widget;
    if (auto container = std::dynamic_pointer_cast<MainNavigationController>(screen)) {
        attach(*container, GtkNavigationContainerView::create(container));
        return widgetFor(screen.get());
    }
    return nullptr;
}

}  // namespace quorvilander::linux_host
