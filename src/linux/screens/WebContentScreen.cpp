/*
 * Builds the browser screen and hands it to the storyboard. The controller is made first, with a
 * WebKit page view and a data-folder bundle. The GTK view that refers to it comes next, and the
 * view's widget is attached to the controller before the controller takes ownership of the view.
 * The same factory serves both the type registration and the initial screen.
 */
#include "linux/screens/WebContentScreen.h"

#include "browser/WebContentViewController.h"
#include "linux/screens/GtkWebContentView.h"
#include "linux/services/DataDirectoryBundle.h"
#include "linux/ui/ScreenWidget.h"
#include "linux/webkit/WebKitPageWebView.h"
#include "ui/Storyboard.h"

namespace quorvilander::linux_host {

std::shared_ptr<WebContentViewController> makeWebContentScreen()
{
    auto controller = std::make_shared<WebContentViewController>(std::make_shared<WebKitPageWebView>(),
                                                                  std::make_shared<DataDirectoryBundle>());
    auto view = std::make_shared<GtkWebContentView>(controller);
    ScreenWidget::attach(*controller, view->widget());
    controller->setView(std::move(view));
    return controller;
}

void registerWebContentScreen(Storyboard& storyboard)
{
    storyboard.registerFactory<WebContentViewController>(makeWebContentScreen);
    storyboard.setInitialFactory([] { return makeWebContentScreen(); });
}

}  // namespace quorvilander::linux_host
