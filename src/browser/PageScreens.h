#pragma once

#include <functional>
#include <memory>

namespace quorvilander {

class ViewController;

// The tab switcher as the browser page opens it. Its class lives in a module built on top of the
// page, so that module installs a maker here when it registers its screen with the storyboard;
// the maker makes the screen with `instantiateFromStoryboard` and gives nothing when that does.
// Without a maker the build has no tab switcher, and the page disables its tabs button. Main
// thread only.
struct PageScreens {
    std::function<std::shared_ptr<ViewController>()> makeTabSwitcher;

    static PageScreens& shared();
};

}  // namespace quorvilander
