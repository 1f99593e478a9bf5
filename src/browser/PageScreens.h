#pragma once

#include <functional>
#include <memory>

namespace quorvilander {

class ViewController;
class WebContentViewController;
class Window;

// What the browser page needs from the layers above it. The page and the tabs sit below the
// screens they open and below the application that holds the window, so those layers install
// their parts here when they start; an empty member means the build or the test has no such
// part, and the page does without it (its button is disabled, a tab command finds no window).
// Main thread only.
struct PageScreens {
    // The tab switcher, made from the storyboard; nothing when the storyboard cannot make it.
    std::function<std::shared_ptr<ViewController>()> makeTabSwitcher;
    // The settings screen opened by the page, which hears the history's choice.
    std::function<std::shared_ptr<ViewController>(const std::shared_ptr<WebContentViewController>& page)> makeSettings;
    // The window the user works in: the window of the first foreground active scene.
    std::function<Window*()> activeWindow;
    // A page on screen lets the device turn; every other screen keeps it upright.
    std::function<void(bool restricted)> restrictRotation;

    static PageScreens& shared();
};

}  // namespace quorvilander
