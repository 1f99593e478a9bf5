/*
 * Registers each screen's factory in turn (web content, tutorial, history, settings and the tab
 * switcher), then calls installPageScreenMakers() once they are all in place.
 */
#include "linux/screens/ScreenRegistry.h"

#include "linux/screens/HistoryScreen.h"
#include "linux/screens/NavigationTabsScreen.h"
#include "linux/screens/SettingsScreen.h"
#include "linux/screens/TutorialScreen.h"
#include "linux/screens/WebContentScreen.h"
#include "screens/PageScreenMakers.h"
#include "ui/Storyboard.h"

namespace quorvilander::linux_host {

void registerAllScreens(Storyboard& storyboard)
{
    registerWebContentScreen(storyboard);
    registerTutorialScreen(storyboard);
    registerHistoryScreen(storyboard);
    registerSettingsScreen(storyboard);
    registerNavigationTabsScreen(storyboard);
    installPageScreenMakers();
}

}  // namespace quorvilander::linux_host
