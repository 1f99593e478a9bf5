#include "browser/NavigationManager.h"

#include <cassert>

#include "browser/WebContentViewController.h"

namespace quorvilander {

NavigationManager& NavigationManager::shared()
{
    if (NavigationManager* instance = SharedReplacement<NavigationManager>::current())
        return *instance;
    static NavigationManager instance;
    return instance;
}



void NavigationManager::registerTab(std::shared_ptr<WebContentViewController> page)
{
    currentTabs.insert(currentTabs.begin(), NavigationTab{std::move(page)});
}

void NavigationManager::closeTab(std::size_t position)
{
    assert(position < currentTabs.size());
    if (const auto& page = currentTabs[position].controller) {
        if (page->observation) {
            page->observation->invalidate();
            page->observation.reset();
        }
    }
    currentTabs.erase(currentTabs.begin() + static_cast<std::ptrdiff_t>(position));
}

}  // namespace quorvilander
