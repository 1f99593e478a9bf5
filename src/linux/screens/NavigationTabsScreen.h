#pragma once

namespace quorvilander {
class Storyboard;
}

namespace quorvilander::linux_host {

// Teaches the storyboard to make the tab switcher (the controller with its GTK view) and tells the
// browser page that it exists, so that its tabs button works.
void registerNavigationTabsScreen(Storyboard& storyboard);

}  // namespace quorvilander::linux_host
