#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/TutorialViewController.h"
#include "ui/Window.h"

namespace quorvilander {

// The scene delegate, one per connected window: chooses the window's first screen (the tutorial
// until it has been seen, else the browser page) and replaces the tutorial with the page when it
// finishes. Main thread only.
class SceneDelegate : public TutorialViewControllerDelegate, public std::enable_shared_from_this<SceneDelegate> {
public:
    // The platform's states of a scene. Only a foreground active scene is the one the user works in.
    enum class ActivationState { unattached, foregroundActive, background };

    // The app's connected scenes: every live scene delegate (held by a shared pointer) whose window
    // scene has connected, in the order they connected.
    static std::vector<std::shared_ptr<SceneDelegate>> connectedScenes();
    // Unattached until a window connects; then foreground active while the window is shown, and
    // in the background while it is not.
    ActivationState activationState() const;

    // Empty until a window scene connects.
    std::unique_ptr<Window> window;

    // A scene connects, bringing its window (a scene that is not a window scene brings none and
    // is ignored): the window is kept and the first screen shown.
    void sceneWillConnect(std::unique_ptr<Window> sceneWindow);

    // The tutorial while "SAW_TUTORIAL" is false, else the storyboard's initial screen (the
    // browser page), as the window's root without animation; then the window is made visible and
    // shows, once per run, a notice of what went wrong when the preferences store opened.
    // When the storyboard yields nothing, the window stays as it was.
    // Once the tutorial's first frame is drawn, the page is made and starts loading behind it,
    // so that it is ready when the tutorial closes.
    void showInitialScreen();

    // The tutorial has been closed (it stored "SAW_TUTORIAL" as true): the page replaces it.
    void tutorialDidFinish() override;

    // An address handed to the app from outside. The page on screen loads it, above any modal
    // screen, which is closed; while there is no page yet (the tutorial is showing) it waits for it.
    void openAddress(const std::string& text);

    // The page made ahead of time while the tutorial shows, loading; null when there is none.
    const std::shared_ptr<ViewController>& preparedPage() const { return preparedPage_; }

private:
    void preparePage();
    std::shared_ptr<ViewController> takeInitialPage();
    void deliverPendingAddress();
    void tellOpeningProblem();

    std::optional<std::string> pendingAddress_;
    std::shared_ptr<ViewController> preparedPage_;
};

}  // namespace quorvilander
