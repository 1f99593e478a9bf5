/*
 * Carries out the screen calls that reach other objects: the container's bar handler, and the
 * current window for titles and modal screens.
 */
#include "ui/ViewController.h"

#include "ui/MainNavigationController.h"
#include "ui/Window.h"

namespace quorvilander {

void ViewController::loadViewIfNeeded()
{
    if (viewLoaded_)
        return;
    // The flag is set before viewDidLoad runs, so a nested call returns at once and the load runs
    // at most once.
    viewLoaded_ = true;
    viewDidLoad();
}

void ViewController::navigationItemChanged()
{
    if (auto container = navigationController(); container && container->onNavigationItemChanged)
        container->onNavigationItemChanged(*this);
}

void ViewController::setTitle(std::string title)
{
    // An unchanged title does not notify the window.
    if (title == title_)
        return;
    title_ = std::move(title);
    if (Window* window = Window::current())
        window->screenTitleChanged(*this);
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (Window* window = Window::current(); window && controller)
        window->present(std::move(controller), animated);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    Window* window = Window::current();
    // Without a window, the completion runs at once, so callers waiting on it still go on.
    if (!window) {
        if (completion)
            completion();
        return;
    }
    window->dismissPresented(animated, std::move(completion));
}

}  // namespace quorvilander
