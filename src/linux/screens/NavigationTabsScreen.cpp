/*
 * Registers the tab switcher's factory. It loads the GTK view, gives it to a new
 * NavigationTabsViewController, adds a Ctrl+T shortcut on the view's root that calls the
 * controller's addTab(), and attaches the controller to that widget.
 */
#include "linux/screens/NavigationTabsScreen.h"

#include "linux/screens/GtkNavigationTabsView.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/NavigationTabsViewController.h"
#include "ui/Storyboard.h"

namespace quorvilander::linux_host {
namespace {

// Ctrl+T in the switcher does what its add button does.
void addNewTabShortcut(GtkWidget* widget, const std::shared_ptr<NavigationTabsViewController>& controller)
{
    // The shortcut holds only a weak pointer, so it never keeps the controller alive; the destroy
    // callback frees this heap copy when the action is released.
    auto* weakController = new std::weak_ptr<NavigationTabsViewController>(controller);
    GtkShortcutAction* action = gtk_callback_action_new(
        +[](GtkWidget*, GVariant*, gpointer data) -> gboolean {
            auto controller = static_cast<std::weak_ptr<NavigationTabsViewController>*>(data)->lock();
            // Returns FALSE once the controller is gone, so the key press counts as unhandled.
            if (!controller)
                return FALSE;
            controller->addTab();
            return TRUE;
        },
        weakController, +[](gpointer data) { delete static_cast<std::weak_ptr<NavigationTabsViewController>*>(data); });
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string("<Control>t"), action));
    gtk_widget_add_controller(widget, shortcuts);
}

}  // namespace

void registerNavigationTabsScreen(Storyboard& storyboard)
{
    storyboard.registerFactory<NavigationTabsViewController>([]() -> std::shared_ptr<NavigationTabsViewController> {
        auto view = GtkNavigationTabsView::load();
        if (!view)
            return nullptr;
        // The widget is read before view is moved into the controller.
        GtkWidget* widget = view->widget();
        auto controller = std::make_shared<NavigationTabsViewController>(std::move(view));
        addNewTabShortcut(widget, controller);
        ScreenWidget::attach(*controller, widget);
        return controller;
    });
}

}  // namespace quorvilander::linux_host
