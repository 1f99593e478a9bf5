#include "browser/TabCommands.h"

#include <algorithm>

#include "analytics/QuorvilanderAnalytics.h"
#include "browser/NavigationManager.h"
#include "browser/PageScreens.h"
#include "browser/WebContentViewController.h"
#include "storage/SettingsManager.h"
#include "ui/Storyboard.h"
#include "ui/Window.h"

namespace quorvilander {

Window* findSceneWindow()
{
    const auto& activeWindow = PageScreens::shared().activeWindow;
    return activeWindow ? activeWindow() : nullptr;
}

TransitionOptions tabTransitionOptions()
{
    return TransitionOptions(0.2, TransitionOptions::Direction::fade, TransitionOptions::Curve::linear, std::nullopt);
}

void openNewTab(const std::function<void()>& closeScreen)
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::newTab);
    auto page = instantiateFromStoryboard<WebContentViewController>();
    if (page)
        page->isNewTab = true;
    if (closeScreen)
        closeScreen();
    Window* window = findSceneWindow();
    if (page && window)
        window->changeRootViewController(std::move(page), tabTransitionOptions());
}

void closeTabOnScreen()
{
    Window* window = findSceneWindow();
    if (!window)
        return;
    auto page = std::dynamic_pointer_cast<WebContentViewController>(window->rootViewController());
    if (!page)
        return;
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::closedTab);
    auto& tabs = NavigationManager::shared();
    // The page may already be outside the list: its tab was closed in the tab switcher while it
    // stayed on screen.
    auto found = std::find_if(tabs.currentTabs.begin(), tabs.currentTabs.end(),
                              [&](const NavigationTab& tab) { return tab.controller == page; });
    if (found != tabs.currentTabs.end())
        tabs.closeTab(static_cast<std::size_t>(found - tabs.currentTabs.begin()));
    if (tabs.currentTabs.empty()) {
        SettingsManager::shared().clearLastPage();
        openNewTab();
        return;
    }
    window->changeRootViewController(tabs.currentTabs.front().controller, tabTransitionOptions());
}

}  // namespace quorvilander
