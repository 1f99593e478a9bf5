#pragma once

#include <chrono>
#include <memory>

namespace quorvilander {

class WebContentViewController;

// One open tab: its page, held strongly so the page keeps its state (and, while loaded, its web
// view) while the tab is open.
struct NavigationTab {
    std::shared_ptr<WebContentViewController> controller;
    // The last moment the tab was on screen (or when it opened).
    std::chrono::system_clock::time_point lastUsed;
};

}  // namespace quorvilander
