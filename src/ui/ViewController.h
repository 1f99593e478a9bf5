#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvilander {

class MainNavigationController;

// A button of a screen's bar. A system item draws the platform's symbol for it.
struct BarButtonItem {
    enum class Style { plain, done };
    enum class SystemItem { none, add, trash };
    std::string title;
    Style style = Style::plain;
    SystemItem systemItem = SystemItem::none;
    std::function<void()> action;
};

// What a screen shows in the bar of the navigation container that holds it.
struct NavigationItem {
    std::string title;
    std::optional<BarButtonItem> leftBarButtonItem;
    std::optional<BarButtonItem> rightBarButtonItem;
    // Title of the back button shown on a screen pushed above this one.
    std::optional<std::string> backButtonTitle;
};

// What shows a screen on the host: the host's object that owns the screen's widgets. The screen
// holds it, so the widgets live exactly as long as the screen.
class HostView {
public:
    virtual ~HostView() = default;
};

// A screen's behaviour. The host makes its view (a humble view the controller talks to through a
// small interface of its own) and calls the lifecycle steps: the view loads once, before the
// screen first shows; "will appear" and "will disappear" follow each time it comes on and leaves
// the screen (made root, covered or uncovered by a modal screen, pushed over, replaced).
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    virtual ~ViewController() = default;

    void loadViewIfNeeded();
    bool isViewLoaded() const { return viewLoaded_; }

    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}

    NavigationItem& navigationItem() { return navigationItem_; }
    const NavigationItem& navigationItem() const { return navigationItem_; }
    // A screen that changes its navigation item while shown calls this so the bar is redrawn.
    void navigationItemChanged();

    // The screen's title; the window shows its root screen's title (the page's title).
    const std::string& title() const { return title_; }
    void setTitle(std::string title);

    // The container this screen is in, when it was pushed or set as a container's root.
    std::shared_ptr<MainNavigationController> navigationController() const { return navigationController_.lock(); }
    void setNavigationController(const std::weak_ptr<MainNavigationController>& container) { navigationController_ = container; }

    // Presents a screen modally over the window's content, full window.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated);
    // Closes the modal presentation this screen belongs to (or that it presented). The completion
    // runs once the screen is gone.
    void dismissViewController(bool animated, std::function<void()> completion = {});

    // The host's view of this screen, set by the host when it makes the screen.
    HostView* hostView() const { return hostView_.get(); }
    void setHostView(std::shared_ptr<HostView> view) { hostView_ = std::move(view); }

private:
    bool viewLoaded_ = false;
    std::shared_ptr<HostView> hostView_;
    NavigationItem navigationItem_;
    std::string title_;
    std::weak_ptr<MainNavigationController> navigationController_;
};

}  // namespace quorvilander
