/*
 * Keeps the window's root screen and its stack of modal screens, and calls each screen's lifecycle
 * steps around the host's drawing calls. The helpers pass each step on to a navigation container's
 * top screen. Root replacement, presentation and dismissal all run in this order: will-disappear,
 * state change, will-appear, host drawing, did-appear. Transition backgrounds are held in a map
 * keyed by an increasing layer number. Each is removed by a delayed main-queue task that reaches
 * the window through a weak pointer to self_.
 */
#include "ui/Window.h"

#include "BuildConfig.h"
#include "platform/MainQueue.h"
#include "ui/MainNavigationController.h"
#include "ui/ViewController.h"

namespace quorvilander {
namespace {
// Set by the first window constructed and cleared only by that window's destructor.
Window* currentWindow = nullptr;

// The screen inside a container that receives the lifecycle calls with it.
std::shared_ptr<ViewController> visibleContent(const std::shared_ptr<ViewController>& controller)
{
    // An empty container gives nullptr, and the callers then notify only the container.
    if (auto container = std::dynamic_pointer_cast<MainNavigationController>(controller))
        return container->topViewController();
    return controller;
}

void willAppear(const std::shared_ptr<ViewController>& controller)
{
    if (!controller)
        return;
    // The container comes first, then its content, whose view is loaded here if it has not been.
    controller->loadViewIfNeeded();
    controller->viewWillAppear();
    if (auto content = visibleContent(controller); content && content != controller) {
        content->loadViewIfNeeded();
        content->viewWillAppear();
    }
}

void willDisappear(const std::shared_ptr<ViewController>& controller)
{
    if (!controller)
        return;
    // Reverse order from willAppear: the content leaves before its container.
    if (auto content = visibleContent(controller); content && content != controller)
        content->viewWillDisappear();
    controller->viewWillDisappear();
}

void didAppear(const std::shared_ptr<ViewController>& controller)
{
    if (!controller)
        return;
    controller->viewDidAppear();
    if (auto content = visibleContent(controller); content && content != controller)
        content->viewDidAppear();
}

}  // namespace

Window::Window()
    : self_(std::make_shared<Window*>(this))
{
    // Later windows do not replace the first one as current.
    if (!currentWindow)
        currentWindow = this;
}

Window::~Window()
{
    if (currentWindow == this)
        currentWindow = nullptr;
}

std::string Window::title() const
{
    // A root titled "" falls back to build::appName.
    if (root_ && !root_->title().empty())
        return root_->title();
    return build::appName;
}

void Window::screenTitleChanged(const ViewController& controller)
{
    // Only the root's title changes the window title.
    if (&controller == root_.get())
        showTitle(title());
}

Window* Window::current()
{
    return currentWindow;
}

std::shared_ptr<ViewController> Window::topViewController() const
{
    return presented_.empty() ? root_ : presented_.back();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    replaceRoot(std::move(controller), nullptr);
}

void Window::changeRootViewController(std::shared_ptr<ViewController> controller, const TransitionOptions& options)
{
    // The background is put behind the window before the new root is drawn, so it is already there
    // during the animation.
    if (options.background)
        addTransitionBackground(options);
    replaceRoot(std::move(controller), &options);
    // If the window was not yet visible, replaceRoot skipped the lifecycle steps, and this runs
    // them for the new root.
    makeKeyAndVisible();
}

void Window::addTransitionBackground(const TransitionOptions& options)
{
    // Each call gets a fresh layer, so overlapping transitions each keep their own entry and
    // removal.
    const int layer = nextBackground_++;
    const auto& background = backgrounds_.emplace(layer, *options.background).first->second;
    if (auto* custom = std::get_if<TransitionCustomView>(&background); custom && custom->view) {
        custom->view->loadViewIfNeeded();
        custom->view->viewWillAppear();
    }
    showTransitionBackground(layer, background);
    if (auto* custom = std::get_if<TransitionCustomView>(&background); custom && custom->view)
        custom->view->viewDidAppear();

    // For example, a duration of 0.2 gives 1200 ms.
    mainQueue().after(transitionBackgroundLifetime(options), [weakSelf = std::weak_ptr<Window*>(self_), layer] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        Window& window = **self;
        auto found = window.backgrounds_.find(layer);
        if (found == window.backgrounds_.end())
            return;
        // The entry is moved out and erased before the view is told, so the window no longer lists
        // it.
        auto background = std::move(found->second);
        window.backgrounds_.erase(found);
        if (auto* custom = std::get_if<TransitionCustomView>(&background); custom && custom->view)
            custom->view->viewWillDisappear();
        window.removeTransitionBackground(layer);
    });
}

void Window::replaceRoot(std::shared_ptr<ViewController> controller, const TransitionOptions* transition)
{
    // The same controller again does nothing, not even a title refresh.
    if (controller == root_)
        return;
    // Lifecycle steps run only when the root is actually seen; otherwise the new root's view is
    // still loaded, so it is ready.
    const bool rootOnScreen = visible_ && presented_.empty();
    if (rootOnScreen)
        willDisappear(root_);
    // The old root stays alive until this returns, through showRoot.
    auto previous = std::move(root_);
    root_ = std::move(controller);
    if (root_)
        root_->loadViewIfNeeded();
    if (rootOnScreen)
        willAppear(root_);
    showRoot(root_, transition);
    showTitle(title());
    if (rootOnScreen)
        didAppear(root_);
}

void Window::afterNextFrame(std::function<void()> work)
{
    // The default waits for no frame.
    mainQueue().async(std::move(work));
}

void Window::prepareOutOfSight(const std::shared_ptr<ViewController>&)
{
}

void Window::makeKeyAndVisible()
{
    // A second call does nothing, so the root appears only once.
    if (visible_)
        return;
    visible_ = true;
    willAppear(root_);
    showTitle(title());
    showWindow();
    didAppear(root_);
}

void Window::present(std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller)
        return;
    // The screen being covered, either the last presented one or the root, is told first.
    willDisappear(topViewController());
    presented_.push_back(controller);
    willAppear(controller);
    showPresented(controller, animated);
    didAppear(controller);
}

void Window::dismissPresented(bool animated, std::function<void()> completion)
{
    if (presented_.empty()) {
        if (completion)
            completion();
        return;
    }
    auto leaving = presented_.back();
    // The leaving screen is popped before the call below, so topViewController gives the uncovered
    // screen.
    presented_.pop_back();
    willDisappear(leaving);
    auto uncovered = topViewController();
    if (visible_)
        willAppear(uncovered);
    // Did-appear and the completion wait for the host's done callback, after the hide.
    hidePresented(leaving, animated, [uncovered, completion = std::move(completion), this] {
        if (visible_)
            didAppear(uncovered);
        if (completion)
            completion();
    });
}

}  // namespace quorvilander
