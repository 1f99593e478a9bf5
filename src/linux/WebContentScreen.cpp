/*
 * Assembles the browser page: a controller over a WebKit page view and the data-directory bundle,
 * its GTK view, and its place in the shared view host. The same maker serves both the typed
 * factory and the initial screen.
 */
#include "linux/WebContentScreen.h"

#include "app/Storyboard.h"
#include "browser/WebContentViewController.h"
#include "linux/DataDirectoryBundle.h"
#include "linux/ViewHost.h"
#include "linux/WebContentGtkView.h"
#include "linux/WebKitPageWebView.h"

namespace quorvilander::linux_host {

std::shared_ptr<WebContentViewController> makeWebContentScreen()
{
    auto controller = std::make_shared<WebContentViewController>(std::make_shared<WebKitPageWebView>(),
                                                                  std::make_shared<DataDirectoryBundle>());
    auto view = std::make_shared<WebContentGtkView>(controller);
    // Attached while the view is still held here, then moved into the controller.
    ViewHost::shared().attach(controller, view->widget());
    controller->setView(std::move(view));
    return controller;
}

void registerWebContentScreen(Storyboard& storyboard)
{
    // Each request, typed or initial, builds a new controller and a new view.
    storyboard.registerFactory<WebContentViewController>(makeWebContentScreen);
    storyboard.setInitialFactory([] { return makeWebContentScreen(); });
}

}  // namespace quorvilander::linux_host
