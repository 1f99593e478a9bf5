/*
 * Gives access to one navigation manager per process, which a scoped object can swap for another,
 * and keeps its list of tabs, newest first. Closing a tab ends its controller's observation before
 * the tab is dropped.
 */
#include "app/NavigationManager.h"

#include <cassert>

#include "browser/WebContentViewController.h"

namespace quorvilander {

namespace {
NavigationManager* replacement = nullptr;
}

NavigationManager& NavigationManager::shared()
{
    // While a ScopedShared exists, its instance wins over the built-in one.
    if (replacement)
        return *replacement;
    static NavigationManager instance;
    return instance;
}

// Saves the replacement it overrides and restores it on destruction, so scopes nest when destroyed
// in reverse order.
NavigationManager::ScopedShared::ScopedShared(NavigationManager& instance)
    : previous_(replacement)
{
    replacement = &instance;
}

NavigationManager::ScopedShared::~ScopedShared()
{
    replacement = previous_;
}

void NavigationManager::registerTab(std::shared_ptr<WebContentViewController> page)
{
    // Inserted at the front, so position 0 is the latest registered tab.
    currentTabs.insert(currentTabs.begin(), NavigationTab{std::move(page)});
}

void NavigationManager::closeTab(std::size_t position)
{
    assert(position < currentTabs.size());
    if (const auto& page = currentTabs[position].controller) {
        if (page->observation) {
            // Invalidated and reset before erasing, so the observation stops reporting for a tab
            // that is gone.
            page->observation->invalidate();
            page->observation.reset();
        }
    }
    currentTabs.erase(currentTabs.begin() + static_cast<std::ptrdiff_t>(position));
}

}  // namespace quorvilander
