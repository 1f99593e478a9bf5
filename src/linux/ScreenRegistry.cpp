#include "linux/ScreenRegistry.h"

#include "app/Storyboard.h"
#include "linux/HistoryScreen.h"
#include "linux/SettingsScreen.h"
#include "linux/TutorialScreen.h"
#include "linux/WebContentScreen.h"

namespace quorvilander::linux_host {

void registerAllScreens(Storyboard& storyboard)
{
    registerWebContentScreen(storyboard);
    registerTutorialScreen(storyboard);
    // Each screen adds its register call here: the tab switcher screen.
    registerHistoryScreen(storyboard);
    registerSettingsScreen(storyboard);
}

}  // namespace quorvilander::linux_host
