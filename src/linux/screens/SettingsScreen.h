#pragma once

namespace quorvilander {
class Storyboard;
}

namespace quorvilander::linux_host {

// Teaches the storyboard to make the settings screen: the controller with its GTK view, the
// portal's camera permission and the process's URL opener.
void registerSettingsScreen(Storyboard& storyboard);

}  // namespace quorvilander::linux_host
