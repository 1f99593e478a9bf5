/*
 * Carries out tab commands by joining the window hook in PageScreens, the tab list in
 * NavigationManager and the window's root view controller. Each command logs its event first, and
 * showing a tab means making its page the window's root with the shared fade.
 */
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
    // Without an installed hook there is no window, so each command below skips its root change.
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
    // The screen is closed even when the storyboard made no page, and before the window is looked
    // up.
    if (closeScreen)
        closeScreen();
    Window* window = findSceneWindow();
    if (page && window)
        window->changeRootViewController(std::move(page), tabTransitionOptions());
}

void switchToTab(std::size_t position, const std::function<void()>& closeScreen)
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::switchedTab);
    const auto& tabs = NavigationManager::shared().currentTabs;
    auto page = position < tabs.size() ? tabs[position].controller : nullptr;
    if (closeScreen)
        closeScreen();
    Window* window = findSceneWindow();
    if (page && window)
        window->changeRootViewController(std::move(page), tabTransitionOptions());
}

bool closeTab(std::size_t position)
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::closedTab);
    auto& tabs = NavigationManager::shared();
    if (position < tabs.currentTabs.size())
        tabs.closeTab(position);
    // Reports the list as it is after the close, so a position past an already empty list still
    // returns true.
    return tabs.currentTabs.empty();
}

void openTabAfterTheLast(const std::function<void()>& closeScreen)
{
    SettingsManager::shared().clearLastPage();
    openNewTab(closeScreen);
}

void closeTabOnScreen()
{
    Window* window = findSceneWindow();
    if (!window)
        return;
    auto page = std::dynamic_pointer_cast<WebContentViewController>(window->rootViewController());
    if (!page)
        return;
    const auto& tabs = NavigationManager::shared().currentTabs;
    // The page may already be outside the list: its tab was closed in the tab switcher while it
    // stayed on screen. Its position is then past the list.
    auto found = std::find_if(tabs.begin(), tabs.end(), [&](const NavigationTab& tab) { return tab.controller == page; });
    // Drops this function's share of the page before its tab leaves the list; the window's root
    // still holds it.
    page.reset();
    if (closeTab(static_cast<std::size_t>(found - tabs.begin()))) {
        openTabAfterTheLast();
        return;
    }
    // The list is not empty here, since closeTab returned false, and its front is the newest tab.
    window->changeRootViewController(tabs.front().controller, tabTransitionOptions());
}

}  // namespace quorvilander
