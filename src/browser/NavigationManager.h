#pragma once

#include "platform/SharedReplacement.h"
#include <cstddef>
#include <memory>
#include <vector>

#include "browser/NavigationTab.h"

namespace quorvilander {

// The open tabs of the process, newest first. Which tab is on screen is not recorded here: it is
// whichever page is the window's root. Main thread only.
class NavigationManager {
public:
    static NavigationManager& shared();

    // Makes `shared()` answer with another instance for the life of this object (tests).
    using ScopedShared = SharedReplacement<NavigationManager>::Scope;

    NavigationManager() = default;
    NavigationManager(const NavigationManager&) = delete;
    NavigationManager& operator=(const NavigationManager&) = delete;

    std::vector<NavigationTab> currentTabs;

    // Puts the page at the front of the list.
    void registerTab(std::shared_ptr<WebContentViewController> page);
    // Stops the progress observation of the tab's page and removes the tab; the registry's
    // reference to the page goes with it. The position must lie within the list.
    void closeTab(std::size_t position);
};

}  // namespace quorvilander
