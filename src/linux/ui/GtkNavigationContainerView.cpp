/*
 * Builds the GTK widget tree for a navigation container from a resource layout and keeps it in
 * step with the container's list of screens. create() ties the view object's lifetime to its root
 * widget. The container's onStackChanged and onNavigationItemChanged callbacks drive sync() and
 * updateBar(). sync() adds a stack page for each new screen and shows the top one;
 * removeLeftScreens() then drops the pages of popped screens, either at once or when the slide
 * ends. The stack's destroy signal cuts the view off from the container.
 */
#include "linux/ui/GtkNavigationContainerView.h"

#include <algorithm>
#include <functional>
#include <string>

#include "linux/ui/AppStyle.h"
#include "linux/ui/ScreenWidget.h"
#include "linux/ui/TransitionBin.h"
#include "ui/MainNavigationController.h"
#include "platform/Translation.h"

namespace quorvilander::linux_host {
namespace {

// Key under which the root widget holds its view object; fromWidget reads it back, so only widgets
// made by create() yield a view.
constexpr const char* viewKey = "quorvilander-navigation-container-view";

void setAccessibleLabel(GtkWidget* widget, const std::string& label)
{
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
}

// Runs the action when the button is clicked; the button keeps the action.
void connectAction(GtkWidget* button, std::function<void()> action)
{
    // A heap copy owned by the button's data; the destroy notify deletes it when the button is
    // finalised or the data is replaced.
    auto* stored = new std::function<void()>(std::move(action));
    g_object_set_data_full(G_OBJECT(button), "quorvilander-action", stored,
                           +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    // The handler carries no data of its own and looks the action up on the button at each click.
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer) {
        auto* stored = static_cast<std::function<void()>*>(g_object_get_data(G_OBJECT(button), "quorvilander-action"));
        // A copy: the action may rebuild the bar and so drop this button.
        if (auto action = stored ? *stored : std::function<void()>())
            action();
    }), nullptr);
}

GtkWidget* makeBarButton(const BarButtonItem& item)
{
    GtkWidget* button = nullptr;
    std::string label = item.title;
    // System items get an icon, plus a fallback tooltip and accessible label when the title is
    // empty; for example, trash with no title gets the label Delete. Plain items show their title
    // as text.
    switch (item.systemItem) {
    case BarButtonItem::SystemItem::add:
        button = gtk_button_new_from_icon_name("list-add-symbolic");
        if (label.empty())
            label = _("Add");
        break;
    case BarButtonItem::SystemItem::trash:
        button = gtk_button_new_from_icon_name("user-trash-symbolic");
        if (label.empty())
            label = _("Delete");
        break;
    case BarButtonItem::SystemItem::none:
        button = gtk_button_new_with_label(item.title.c_str());
        break;
    }
    if (item.systemItem != BarButtonItem::SystemItem::none) {
        gtk_widget_set_tooltip_text(button, label.c_str());
        setAccessibleLabel(button, label);
    }
    if (item.style == BarButtonItem::Style::done)
        gtk_widget_add_css_class(button, "done");
    connectAction(button, item.action);
    return button;
}

void removeAllChildren(GtkBox* box)
{
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(box)))
        gtk_box_remove(box, child);
}

bool focusIsInside(GtkWidget* widget)
{
    // A widget whose root is not a window, such as an unparented one, reports focus as not inside.
    auto* window = GTK_WINDOW(gtk_widget_get_root(widget));
    if (!window || !GTK_IS_WINDOW(window))
        return false;
    GtkWidget* focus = gtk_window_get_focus(window);
    return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

}  // namespace

GtkWidget* GtkNavigationContainerView::create(const std::shared_ptr<MainNavigationController>& container)
{
    // The object lives until the root widget is finalised, when the data's destroy notify deletes
    // it.
    auto* view = new GtkNavigationContainerView(container);
    g_object_set_data_full(G_OBJECT(view->root_), viewKey, view,
                           +[](gpointer data) { delete static_cast<GtkNavigationContainerView*>(data); });
    return view->root_;
}

GtkNavigationContainerView* GtkNavigationContainerView::fromWidget(GtkWidget* widget)
{
    return widget ? static_cast<GtkNavigationContainerView*>(g_object_get_data(G_OBJECT(widget), viewKey)) : nullptr;
}

GtkNavigationContainerView::GtkNavigationContainerView(const std::shared_ptr<MainNavigationController>& container)
    : container_(container)
{
    installAppStyle();
    auto builder = GObjectPtr<GtkBuilder>::adopt(
        gtk_builder_new_from_resource((std::string(resourceBase) + "/ui/MainNavigationController.ui").c_str()));
    root_ = GTK_WIDGET(gtk_builder_get_object(builder.get(), "MainNavigationController"));
    // The widget outlives the builder and is handed out floating, like a new widget.
    g_object_ref(root_);
    g_object_force_floating(G_OBJECT(root_));
    // These are borrowed pointers with no references taken; they live as long as the tree that
    // holds them.
    bar_ = GTK_WIDGET(gtk_builder_get_object(builder.get(), "navigationBar"));
    stack_ = GTK_STACK(gtk_builder_get_object(builder.get(), "screenStack"));
    titleView_ = ADW_WINDOW_TITLE(gtk_builder_get_object(builder.get(), "titleView"));
    startButtons_ = GTK_BOX(gtk_builder_get_object(builder.get(), "startButtons"));
    endButtons_ = GTK_BOX(gtk_builder_get_object(builder.get(), "endButtons"));

    // When a slide ends, the popped pages that were kept alive for the animation are removed.
    g_signal_connect(stack_, "notify::transition-running", G_CALLBACK(+[](GtkStack* stack, GParamSpec*, gpointer data) {
        if (!gtk_stack_get_transition_running(stack))
            static_cast<GtkNavigationContainerView*>(data)->removeLeftScreens();
    }), this);

    // The stack goes first when the view's widget is destroyed: from then on the view does
    // nothing, and the container no longer calls it.
    g_signal_connect(stack_, "destroy", G_CALLBACK(+[](GtkWidget* stack, gpointer data) {
        auto* view = static_cast<GtkNavigationContainerView*>(data);
        // Dropping every handler that has this view as data also removes the transition handler,
        // so no signal reaches the view after the stack is gone.
        g_signal_handlers_disconnect_by_data(stack, view);
        view->stack_ = nullptr;
        view->disconnectContainer();
    }), this);

    // Both callbacks capture a raw this; disconnectContainer clears them on stack destruction and
    // in the destructor, before the view goes away.
    container->onStackChanged = [this](bool animated) { sync(animated); };
    container->onNavigationItemChanged = [this](const ViewController& screen) {
        auto container = container_.lock();
        // Only a change to the top screen's item rebuilds the bar.
        if (container && container->topViewController().get() == &screen)
            updateBar();
    };
    // Builds pages for the screens already pushed, with no animation.
    sync(false);
}

GtkNavigationContainerView::~GtkNavigationContainerView()
{
    disconnectContainer();
}

void GtkNavigationContainerView::disconnectContainer()
{
    if (auto container = container_.lock()) {
        container->onStackChanged = nullptr;
        container->onNavigationItemChanged = nullptr;
    }
    container_.reset();
}

GtkWidget* GtkNavigationContainerView::widgetForScreen(const ViewController* screen) const
{
    auto found = pages_.find(screen);
    return found == pages_.end() ? nullptr : found->second.widget.get();
}

void GtkNavigationContainerView::sync(bool animated)
{
    auto container = container_.lock();
    if (!container || !stack_)
        return;
    const auto& screens = container->viewControllers();
    // Pages are keyed by raw pointer, so an entry whose screen has expired belongs to a freed
    // object at a reused address and gets replaced.
    for (const auto& screen : screens) {
        auto found = pages_.find(screen.get());
        if (found != pages_.end() && !found->second.screen.expired())
            continue;
        GtkWidget* widget = ScreenWidget::widgetFor(screen);
        if (!widget)
            widget = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);  // a screen without a view shows empty
        // Sinks a floating new widget or adds a reference to an existing one, so pages_ holds its
        // own reference even after the widget leaves the stack.
        auto held = GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(widget)));
        detachFromParent(widget);
        gtk_widget_set_hexpand(widget, TRUE);
        gtk_widget_set_vexpand(widget, TRUE);
        gtk_stack_add_child(stack_, widget);
        pages_[screen.get()] = Page{screen, std::move(held)};
    }
    if (screens.empty())
        return;

    // An equal or larger count counts as a push, so replacing the top screen slides left; going
    // from 3 shown screens to 2 slides right.
    const bool pushing = screens.size() >= shownCount_;
    shownCount_ = screens.size();
    // Read before the visible page changes, so it reflects where focus was while the old top page
    // was showing.
    const bool hadFocus = focusIsInside(root_);
    // operator[] adds nothing here: the loop above made a live page for every screen.
    GtkWidget* top = pages_[screens.back().get()].widget.get();
    gtk_stack_set_transition_type(stack_, !animated ? GTK_STACK_TRANSITION_TYPE_NONE
                                          : pushing ? GTK_STACK_TRANSITION_TYPE_SLIDE_LEFT
                                                    : GTK_STACK_TRANSITION_TYPE_SLIDE_RIGHT);
    gtk_stack_set_visible_child(stack_, top);
    // Without a running transition the notify handler never fires, so popped pages are removed
    // now.
    if (!gtk_stack_get_transition_running(stack_))
        removeLeftScreens();
    updateBar();
    // Focus is moved into the new page only if it was inside the view, so focus elsewhere in the
    // window is left alone.
    if (hadFocus)
        gtk_widget_child_focus(top, GTK_DIR_TAB_FORWARD);
}

void GtkNavigationContainerView::removeLeftScreens()
{
    if (!stack_)
        return;
    auto container = container_.lock();
    // With no container this list stays empty, and every page except the visible one is dropped.
    std::vector<const ViewController*> kept;
    if (container)
        for (const auto& screen : container->viewControllers())
            kept.push_back(screen.get());
    GtkWidget* visible = gtk_stack_get_visible_child(stack_);
    for (auto it = pages_.begin(); it != pages_.end();) {
        // A page stays while its screen is still pushed and still the same object, or while its
        // widget is the visible child.
        const bool inStack = std::find(kept.begin(), kept.end(), it->first) != kept.end() && !it->second.screen.expired();
        if (inStack || it->second.widget.get() == visible) {
            ++it;
            continue;
        }
        // gtk_stack_remove is called only for a widget still in this stack; erasing the entry then
        // drops the reference held by pages_.
        if (gtk_widget_get_parent(it->second.widget.get()) == GTK_WIDGET(stack_))
            gtk_stack_remove(stack_, it->second.widget.get());
        it = pages_.erase(it);
    }
}

void GtkNavigationContainerView::updateBar()
{
    if (!stack_)
        return;
    auto container = container_.lock();
    // The bar is rebuilt from scratch each time, and the button pointers are cleared so the
    // accessors never return a removed button.
    removeAllChildren(startButtons_);
    removeAllChildren(endButtons_);
    backButton_ = leftButton_ = rightButton_ = nullptr;
    if (!container || !container->topViewController()) {
        adw_window_title_set_title(titleView_, "");
        return;
    }
    const auto& screens = container->viewControllers();
    const NavigationItem& item = screens.back()->navigationItem();
    adw_window_title_set_title(titleView_, item.title.c_str());

    // A left item takes the place of the back button, which appears only when there is a screen
    // below to go back to.
    if (item.leftBarButtonItem) {
        leftButton_ = makeBarButton(*item.leftBarButtonItem);
        gtk_box_append(startButtons_, leftButton_);
    } else if (screens.size() > 1) {
        const auto& below = *screens[screens.size() - 2];
        // The label is the screen below's back title, else its title, else Back; a screen below
        // titled Settings with no back title gives Settings.
        std::string label = below.navigationItem().backButtonTitle.value_or(below.navigationItem().title);
        if (label.empty())
            label = _("Back");
        backButton_ = gtk_button_new_from_icon_name("go-previous-symbolic");
        gtk_widget_set_tooltip_text(backButton_, label.c_str());
        setAccessibleLabel(backButton_, label);
        // The action holds the container weakly, so the button does not keep it alive; a click
        // after the container is gone does nothing.
        std::weak_ptr<MainNavigationController> weakContainer = container;
        connectAction(backButton_, [weakContainer] {
            if (auto container = weakContainer.lock())
                container->popViewController(true);
        });
        gtk_box_append(startButtons_, backButton_);
    }
    if (item.rightBarButtonItem) {
        rightButton_ = makeBarButton(*item.rightBarButtonItem);
        gtk_box_append(endButtons_, rightButton_);
    }
}

}  // namespace quorvilander::linux_host
