#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/TransitionOptions.h"

namespace quorvilander {

class ViewController;

// The app's window: one root screen, and modal screens presented over it (each covering the
// whole window). The host draws it; this class keeps the screens and calls their lifecycle steps
// in order. A root transition with a background shows that background behind the window for one
// second plus the transition's duration; the removal is a delayed call on the main queue.
// Main thread only.
class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window the app shows (the scene's window); nullptr before there is one.
    static Window* current();

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Replaces the root at once, without animation.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    // Replaces the root with an animated transition (and an optional background shown behind).
    void changeRootViewController(std::shared_ptr<ViewController> controller, const TransitionOptions& options);
    void makeKeyAndVisible();
    bool isVisible() const { return visible_; }

    // Presents a screen over the topmost one. Nothing happens while a presentation is running.
    void present(std::shared_ptr<ViewController> controller, bool animated);
    // Closes the topmost presented screen; the completion runs when it is gone.
    void dismissPresented(bool animated, std::function<void()> completion = {});
    // Presented screens, the lowest first.
    const std::vector<std::shared_ptr<ViewController>>& presentedViewControllers() const { return presented_; }
    // The screen on top: the last presented one, else the root.
    std::shared_ptr<ViewController> topViewController() const;

    // A modal alert with one button that only closes it.
    virtual void showAlert(const std::string& title, const std::string& message, const std::string& buttonTitle) = 0;
    // A message that stays in the window, without blocking it, until the user dismisses it.
    virtual void showNotice(const std::string& message) = 0;

    // What the window's title reads: the root screen's title, or the app's name when it has none.
    std::string title() const;
    // Called by a screen whose title changed.
    void screenTitleChanged(const ViewController& controller);

    // Backgrounds of root transitions still behind the window (each lives 1 s plus its duration).
    std::size_t transitionBackgroundCount() const { return backgrounds_.size(); }

    // Runs `work` from the main queue once the window's next frame has been drawn: the place for
    // work that what is on screen does not need. A host that draws no frames runs it from the main
    // queue at once.
    virtual void afterNextFrame(std::function<void()> work);
    // A screen made ahead of time (its view loaded) that is to become the root later: the host may
    // lay it out and let it draw its content out of sight, unseen, untouchable and unheard, so that
    // it shows at once when it becomes the root. Nothing by default.
    virtual void prepareOutOfSight(const std::shared_ptr<ViewController>& controller);

protected:
    // The host shows the new root (with the transition, when given) and hides the old one.
    virtual void showRoot(const std::shared_ptr<ViewController>& controller, const TransitionOptions* transition) = 0;
    virtual void showPresented(const std::shared_ptr<ViewController>& controller, bool animated) = 0;
    virtual void hidePresented(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> done) = 0;
    virtual void showWindow() = 0;
    virtual void showTitle(const std::string& title) = 0;
    // Puts a layer behind the window's content, identified by `layer`, until it is removed.
    virtual void showTransitionBackground(int layer, const TransitionOptions::Background& background) = 0;
    virtual void removeTransitionBackground(int layer) = 0;

private:
    void replaceRoot(std::shared_ptr<ViewController> controller, const TransitionOptions* transition);
    void addTransitionBackground(const TransitionOptions& options);

    std::shared_ptr<ViewController> root_;
    std::vector<std::shared_ptr<ViewController>> presented_;
    bool visible_ = false;
    // The window holds each background until its delayed removal; nothing else refers to it.
    std::map<int, TransitionOptions::Background> backgrounds_;
    int nextBackground_ = 0;
    // Delayed removals hold this weakly, so that a removal due after the window is gone does nothing.
    std::shared_ptr<Window*> self_;
};

}  // namespace quorvilander
