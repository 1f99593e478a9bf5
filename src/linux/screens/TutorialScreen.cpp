/*
 * Registers the tutorial's factory, which loads the GTK tutorial view and returns null if that
 * fails. Otherwise a TutorialViewController takes the view and is attached to its root widget.
 */
#include "linux/screens/TutorialScreen.h"

#include "linux/screens/GtkTutorialView.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/TutorialViewController.h"
#include "ui/Storyboard.h"

namespace quorvilander::linux_host {

void registerTutorialScreen(Storyboard& storyboard)
{
    storyboard.registerFactory<TutorialViewController>([]() -> std::shared_ptr<TutorialViewController> {
        auto view = GtkTutorialView::load();
        if (!view)
            return nullptr;
        // The widget is read before view is moved into the controller.
        GtkWidget* widget = view->widget();
        auto controller = std::make_shared<TutorialViewController>(std::move(view));
        ScreenWidget::attach(*controller, widget);
        return controller;
    });
}

}  // namespace quorvilander::linux_host
