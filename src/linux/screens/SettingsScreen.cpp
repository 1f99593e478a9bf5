/*
 * Registers the settings screen's factory, which returns null when the GTK settings view fails to
 * load. Otherwise it builds the controller from the view, cameraAccessFromModule() and
 * sharedUrlOpener(), attached to the view's root.
 */
#include "linux/screens/SettingsScreen.h"

#include "linux/services/CameraModule.h"
#include "linux/screens/GtkSettingsView.h"
#include "linux/ui/ScreenWidget.h"
#include "screens/SettingsViewController.h"
#include "ui/Storyboard.h"

namespace quorvilander::linux_host {

void registerSettingsScreen(Storyboard& storyboard)
{
    storyboard.registerFactory<SettingsViewController>([]() -> std::shared_ptr<SettingsViewController> {
        auto view = GtkSettingsView::load();
        if (!view)
            return nullptr;
        GtkWidget* widget = view->widget();
        auto controller = std::make_shared<SettingsViewController>(
            std::move(view), cameraAccessFromModule(), sharedUrlOpener());
        ScreenWidget::attach(*controller, widget);
        return controller;
    });
}

}  // namespace quorvilander::linux_host
