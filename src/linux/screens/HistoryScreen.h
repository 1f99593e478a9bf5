#pragma once

namespace quorvilander {
class Storyboard;
}

namespace quorvilander::linux_host {

// Teaches the storyboard to make the history screen: the controller with its GTK view.
void registerHistoryScreen(Storyboard& storyboard);

}  // namespace quorvilander::linux_host
