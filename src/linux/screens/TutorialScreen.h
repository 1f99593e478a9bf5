#pragma once

namespace quorvilander {
class Storyboard;
}

namespace quorvilander::linux_host {

// Teaches the storyboard to make the tutorial: the controller with its GTK view.
void registerTutorialScreen(Storyboard& storyboard);

}  // namespace quorvilander::linux_host
