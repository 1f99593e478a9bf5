#pragma once

#include <adwaita.h>

#include <map>
#include <memory>

#include "linux/services/GObjectPtr.h"

namespace quorvilander {
class MainNavigationController;
class ViewController;
}

namespace quorvilander::linux_host {

// The GTK view of a `MainNavigationController` (layout: MainNavigationController.ui): a dark
// grey bar drawn from the top screen's navigation item (title, left and right bar buttons, a
// back button on pushed screens) over a GtkStack of the pushed screens that slides on push and
// pop. The widget owns this object; the container calls it back when its stack or a screen's
// navigation item changes.
class GtkNavigationContainerView {
public:
    static GtkWidget* create(const std::shared_ptr<MainNavigationController>& container);
    // The view of a widget made by create(), else nullptr.
    static GtkNavigationContainerView* fromWidget(GtkWidget* widget);

    ~GtkNavigationContainerView();
    GtkNavigationContainerView(const GtkNavigationContainerView&) = delete;
    GtkNavigationContainerView& operator=(const GtkNavigationContainerView&) = delete;

    GtkWidget* widget() const { return root_; }
    GtkWidget* navigationBar() const { return bar_; }
    GtkStack* screenStack() const { return stack_; }
    // The back button while one is shown, else nullptr.
    GtkWidget* backButton() const { return backButton_; }
    // The bar's left and right buttons while shown, else nullptr.
    GtkWidget* leftButton() const { return leftButton_; }
    GtkWidget* rightButton() const { return rightButton_; }
    // The widget that shows the screen in the stack, else nullptr.
    GtkWidget* widgetForScreen(const ViewController* screen) const;

private:
    explicit GtkNavigationContainerView(const std::shared_ptr<MainNavigationController>& container);
    void sync(bool animated);
    void updateBar();
    void removeLeftScreens();
    void disconnectContainer();

    std::weak_ptr<MainNavigationController> container_;
    GtkWidget* root_ = nullptr;
    GtkWidget* bar_ = nullptr;
    GtkStack* stack_ = nullptr;
    AdwWindowTitle* titleView_ = nullptr;
    GtkBox* startButtons_ = nullptr;
    GtkBox* endButtons_ = nullptr;
    GtkWidget* backButton_ = nullptr;
    GtkWidget* leftButton_ = nullptr;
    GtkWidget* rightButton_ = nullptr;

    struct Page {
        std::weak_ptr<ViewController> screen;
        GObjectPtr<GtkWidget> widget;
    };
    std::map<const ViewController*, Page> pages_;
    std::size_t shownCount_ = 0;
};

}  // namespace quorvilander::linux_host
