/*
 * Keeps the container's stack of screens and runs their lifecycle steps around the host's
 * onStackChanged handler. A push or a pop first tells the leaving screen it will disappear, then
 * changes the stack, tells the arriving screen it will appear, lets the host redraw, and finally
 * tells it that it did appear. The root given at creation is never popped.
 */
#include "ui/MainNavigationController.h"

namespace quorvilander {

std::shared_ptr<MainNavigationController> MainNavigationController::create(std::shared_ptr<ViewController> root)
{
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<MainNavigationController> container(new MainNavigationController());
    if (root) {
        // The root's view is not loaded here; the window loads it when the container appears.
        root->setNavigationController(container);
        container->stack_.push_back(std::move(root));
    }
    return container;
}

void MainNavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller)
        return;
    if (auto top = topViewController())
        top->viewWillDisappear();
    // shared_from_this gives the ViewController base, so it is cast back; create ensures a
    // shared_ptr owns the container.
    controller->setNavigationController(std::static_pointer_cast<MainNavigationController>(shared_from_this()));
    stack_.push_back(controller);
    controller->loadViewIfNeeded();
    controller->viewWillAppear();
    if (onStackChanged)
        onStackChanged(animated);
    controller->viewDidAppear();
}

void MainNavigationController::popViewController(bool animated)
{
    // With only the root, or nothing, on the stack, a pop does nothing.
    if (stack_.size() < 2)
        return;
    auto leaving = stack_.back();
    leaving->viewWillDisappear();
    stack_.pop_back();
    auto uncovered = stack_.back();
    uncovered->viewWillAppear();
    if (onStackChanged)
        onStackChanged(animated);
    uncovered->viewDidAppear();
}

}  // namespace quorvilander
