#pragma once

#include "platform/SharedReplacement.h"
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "browser/NavigationTab.h"
#include "browser/TabUnloadPolicy.h"
#include "platform/Clock.h"

namespace quorvilander {

struct FilledForm;

// The open tabs of the process, newest first, and how long each stays loaded. Which tab is on
// screen is not recorded here: it is whichever page is the window's root, and the pages report
// when they come and go. Main thread only.
class NavigationManager {
public:
    static NavigationManager& shared();

    // Makes `shared()` answer with another instance for the life of this object (tests).
    using ScopedShared = SharedReplacement<NavigationManager>::Scope;

    NavigationManager() = default;
    NavigationManager(const NavigationManager&) = delete;
    NavigationManager& operator=(const NavigationManager&) = delete;

    std::vector<NavigationTab> currentTabs;
    // Which background tabs are unloaded (see TabUnloadPolicy.h).
    TabUnloadRule unloadRule;
    // The time of use.
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();

    // Puts the page at the front of the list.
    void registerTab(std::shared_ptr<WebContentViewController> page);
    // Stops the progress observation of the tab's page and removes the tab; the registry's
    // reference to the page goes with it. The position must lie within the list.
    void closeTab(std::size_t position);

    // The page came on screen: it counts as used now, and the background tabs past the budget are
    // unloaded soon after (on the main queue, once the switch is done).
    void tabShown(const WebContentViewController& page);
    // The page left the screen: it counts as used until now.
    void tabHidden(const WebContentViewController& page);
    // Unloads the background tabs that the rule gives up, least recently used first. Each page
    // is asked about its filled form first; the decision is made again with its answer, against
    // the tabs as they are then. A page kept for its filled form is looked at again when its grace
    // ends.
    void unloadBackgroundTabs();

private:
    std::vector<TabState> tabStates() const;
    NavigationTab* findTab(const WebContentViewController& page);
    void decideWithForm(const std::shared_ptr<WebContentViewController>& page, const FilledForm& form);
    void scheduleCheck(std::chrono::system_clock::time_point at);

    bool unloadQueued_ = false;
    // Callbacks that may outlive this object hold this weakly.
    std::shared_ptr<NavigationManager*> self_ = std::make_shared<NavigationManager*>(this);
};

}  // namespace quorvilander
