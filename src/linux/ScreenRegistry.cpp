#include "linux/ScreenRegistry.h"

#include "app/Storyboard.h"
#include "linux/HistoryScreen.h"
#include "linux/SettingsScreen.h"
#include "linux/StartPageScreen.h"
#include "linux/TutorialScreen.h"

namespace quorvilander::linux_host {

void registerAllScreens(Storyboard& storyboard)
{
    // Until the browser page registers itself (registerWebContentScreen) and takes over as the
    // initial screen, a bare web view on the start page stands in for it.
    registerStartPageScreen(storyboard);
    registerTutorialScreen(storyboard);
    // Each screen adds its register call here: the browser page, the settings,
    // history and tab switcher screens.
    registerHistoryScreen(storyboard);
    registerSettingsScreen(storyboard);
}

}  // namespace quorvilander::linux_host
