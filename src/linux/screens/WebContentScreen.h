#pragma once

#include <memory>

namespace quorvilander {
class Storyboard;
class WebContentViewController;
}  // namespace quorvilander

namespace quorvilander::linux_host {

// Makes a browser page with its WebKitGTK web view and its GTK view; the page holds the view's
// widget as its host view.
std::shared_ptr<WebContentViewController> makeWebContentScreen();

// Registers the browser page as the storyboard's initial screen and as WebContentViewController.
void registerWebContentScreen(Storyboard& storyboard);

}  // namespace quorvilander::linux_host
