#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/Window.h"
#include "screens/TutorialViewController.h"

namespace quorvilander {

// The scene delegate, one per connected window: chooses the window's first screen (the tutorial
// until it has been seen, else the browser page) and replaces the tutorial with the page when it
// finishes. Main thread only.
class SceneDelegate : public TutorialViewControllerDelegate, public std::enable_shared_from_this<SceneDelegate> {
public:
    // Empty until a window scene connects.
    std::unique_ptr<Window> window;

    // A scene connects, bringing its window (a scene that is not a window scene brings none and
    // is ignored): the window is kept and the first screen shown.
    void sceneWillConnect(std::unique_ptr<Window> sceneWindow);

    // The tutorial while "SAW_TUTORIAL" is false, else the storyboard's initial screen (the
    // browser page), as the window's root without animation; then the window is made visible.
    // When the storyboard yields nothing, the window stays as it was.
    void showInitialScreen();

    // The tutorial has been closed (it stored "SAW_TUTORIAL" as true): the page replaces it.
    void tutorialDidFinish() override;

    // An address handed to the app from outside. The page on screen loads it, above any modal
    // screen, which is closed; while there is no page yet (the tutorial is showing) it waits for it.
    void openAddress(const std::string& text);

private:
    void deliverPendingAddress();

    std::optional<std::string> pendingAddress_;
};

}  // namespace quorvilander
