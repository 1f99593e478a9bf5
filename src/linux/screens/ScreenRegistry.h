#pragma once

namespace quorvilander {
class Storyboard;
}

namespace quorvilander::linux_host {

// Registers the factory of every screen of the app (each screen's own register function) and the
// storyboard's initial screen, the browser page.
void registerAllScreens(Storyboard& storyboard);

}  // namespace quorvilander::linux_host
