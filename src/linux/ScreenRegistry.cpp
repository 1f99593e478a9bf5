/*
 * Registers each Linux screen factory with the storyboard in one place, so startup needs only a
 * single call.
 */
#include "linux/ScreenRegistry.h"

#include "app/Storyboard.h"
#include "linux/HistoryScreen.h"
#include "linux/NavigationTabsScreen.h"
#include "linux/SettingsScreen.h"
#include "linux/TutorialScreen.h"
#include "linux/WebContentScreen.h"

namespace quorvilander::linux_host {

void registerAllScreens(Storyboard& storyboard)
{
    // Registered first; this call also sets the storyboard's initial factory.
    registerWebContentScreen(storyboard);
    registerTutorialScreen(storyboard);
    registerHistoryScreen(storyboard);
    registerSettingsScreen(storyboard);
    registerNavigationTabsScreen(storyboard);
}

}  // namespace quorvilander::linux_host
