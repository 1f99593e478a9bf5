#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/ViewController.h"

namespace quorvilander {

// The container in which modal screens are shown full window: a bar (opaque dark grey, white title
// and tint, light style) over a stack of screens. The host draws the bar from the top screen's
// navigation item and listens for stack changes.
class MainNavigationController : public ViewController {
public:
    static std::shared_ptr<MainNavigationController> create(std::shared_ptr<ViewController> root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // Pops the top screen unless it is the root.
    void popViewController(bool animated);

    // The host's handler, called when the stack changed (animated or not).
    std::function<void(bool animated)> onStackChanged;
    // Called when a screen in the stack changed its navigation item.
    std::function<void(const ViewController& screen)> onNavigationItemChanged;

    // The bar's look, fixed for every container of the app.
    static constexpr double barRed = 1.0 / 3.0, barGreen = 1.0 / 3.0, barBlue = 1.0 / 3.0;  // dark grey

private:
    MainNavigationController() = default;
    std::vector<std::shared_ptr<ViewController>> stack_;
};

}  // namespace quorvilander
