#pragma once

#include <memory>

namespace quorvilander {

class WebContentViewController;

// One open tab: its page, held strongly so the page keeps its web view and loaded page while the
// tab is open.
struct NavigationTab {
    std::shared_ptr<WebContentViewController> controller;
};

}  // namespace quorvilander
