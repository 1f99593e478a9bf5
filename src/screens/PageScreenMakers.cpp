/*
 * Registers with PageScreens the two factories the browser page uses to open the tab switcher and
 * the settings, both built from the storyboard.
 */
#include "screens/PageScreenMakers.h"

#include "browser/PageScreens.h"
#include "browser/WebContentViewController.h"
#include "screens/NavigationTabsViewController.h"
#include "screens/SettingsViewController.h"
#include "ui/Storyboard.h"

namespace quorvilander {

void installPageScreenMakers()
{
    auto& screens = PageScreens::shared();
    screens.makeTabSwitcher = []() -> std::shared_ptr<ViewController> {
        return instantiateFromStoryboard<NavigationTabsViewController>();
    };
    // The settings screen keeps the page that asked for it; a screen the storyboard fails to make
    // comes back null, untouched.
    screens.makeSettings = [](const std::shared_ptr<WebContentViewController>& page) -> std::shared_ptr<ViewController> {
        auto settings = instantiateFromStoryboard<SettingsViewController>();
        if (settings)
            settings->webViewController = page;
        return settings;
    };
}

}  // namespace quorvilander
