/*
 * Registers a HistoryViewController factory that loads the GTK history view and returns null when
 * it fails to load. Otherwise it hands the view to a new controller that is attached to the view's
 * root widget.
 */
#include "linux/screens/HistoryScreen.h"

#include "linux/screens/GtkHistoryView.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/HistoryViewController.h"
#include "ui/Storyboard.h"

namespace quorvilander::linux_host {

void registerHistoryScreen(Storyboard& storyboard)
{
    storyboard.registerFactory<HistoryViewController>([]() -> std::shared_ptr<HistoryViewController> {
        auto view = GtkHistoryView::load();
        if (!view)
            return nullptr;
        // The widget is read before the move, after which view is empty.
        GtkWidget* widget = view->widget();
        auto controller = std::make_shared<HistoryViewController>(std::move(view));
        ScreenWidget::attach(*controller, widget);
        return controller;
    });
}

}  // namespace quorvilander::linux_host
