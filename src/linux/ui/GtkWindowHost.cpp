/*
 * Puts the app's Window on a libadwaita window built from a layout resource. The root screen sits
 * in a transition bin inside one overlay, and each presented screen gets its own bin stacked above
 * it; transition backgrounds and a screen prepared out of sight go into a second overlay behind.
 * Root changes and presentations run as WidgetAnimation objects whose per-frame callbacks set a
 * bin's frame, and these are kept so they can be finished early. The destroyed_ flag is set when
 * the window emits destroy, and after that most methods skip their GTK calls. After each change to
 * the presented stack, updateInteractivity and updateActions run so that only the top layer takes
 * input and the two keyboard actions follow whether a navigation container is on top.
 */
#include "linux/ui/GtkWindowHost.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "linux/services/StartupTrace.h"
#include "linux/ui/AppStyle.h"
#include "linux/ui/GtkNavigationContainerView.h"
#include "linux/ui/ScreenWidget.h"
#include "linux/ui/ToastPlacement.h"
#include "linux/ui/TransitionBin.h"
#include "linux/ui/WidgetScreenshot.h"
#include "platform/MainQueue.h"
#include "ui/MainNavigationController.h"
#include "ui/ViewController.h"

namespace quorvilander::linux_host {
namespace {

// Action names registered on the window; the constructor's accelerators refer to them with the
// "win." prefix, so renaming one means changing both places.
constexpr const char* dismissPresentedAction = "dismiss-presented";
// How long work waiting for the next frame waits for a window that draws none.
constexpr std::chrono::seconds undrawnFrameWait{5};
constexpr const char* navigateBackAction = "navigate-back";

// A covered layer keeps its look but takes no pointer or keyboard input, and assistive technology
// does not offer what is under the screen on top.
void setInteractive(GtkWidget* layer, bool interactive)
{
    gtk_widget_set_can_focus(layer, interactive);
    gtk_widget_set_can_target(layer, interactive);
    gtk_accessible_update_state(GTK_ACCESSIBLE(layer), GTK_ACCESSIBLE_STATE_HIDDEN, !interactive, -1);
}

GtkWidget* solidColorLayer(const RgbaColor& color)
{
    GtkWidget* area = gtk_drawing_area_new();
    // The colour is copied to the heap because the draw function runs long after this call; the
    // destroy notify passed with it deletes the copy when the drawing area lets the draw function
    // go.
    auto* stored = new RgbaColor(color);
    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(area),
        +[](GtkDrawingArea*, cairo_t* cairo, int, int, gpointer data) {
            const auto& color = *static_cast<RgbaColor*>(data);
            cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
            cairo_paint(cairo);
        },
        stored, +[](gpointer data) { delete static_cast<RgbaColor*>(data); });
    return area;
}

std::shared_ptr<MainNavigationController> presentedContainer(const Window& window)
{
    const auto& presented = window.presentedViewControllers();
    // Only the topmost presented controller counts, and only when it is a
    // MainNavigationController; any other kind of screen on top gives nullptr and so disables the
    // keyboard actions.
    return presented.empty() ? nullptr : std::dynamic_pointer_cast<MainNavigationController>(presented.back());
}

}  // namespace

GtkWindowHost::GtkWindowHost(GtkApplication* application)
{
    installAppStyle();

    // The builder is adopted and dropped when the constructor ends; the window is held through
    // retain, and the overlays are plain pointers into the window's widget tree.
    auto builder = GObjectPtr<GtkBuilder>::adopt(
        gtk_builder_new_from_resource((std::string(resourceBase) + "/ui/QuorvilanderWindow.ui").c_str()));
    window_ = GObjectPtr<AdwApplicationWindow>::retain(
        ADW_APPLICATION_WINDOW(gtk_builder_get_object(builder.get(), "QuorvilanderWindow")));
    toastOverlay_ = ADW_TOAST_OVERLAY(gtk_builder_get_object(builder.get(), "toastOverlay"));
    layers_ = GTK_OVERLAY(gtk_builder_get_object(builder.get(), "layers"));
    backgroundLayers_ = GTK_OVERLAY(gtk_builder_get_object(builder.get(), "backgroundLayers"));
    if (application)
        gtk_window_set_application(gtkWindow(), application);

    rootStage_ = transitionBinNew();
    gtk_overlay_add_overlay(layers_, rootStage_);
    // Measuring the overlay child makes the root stage count in the overlay's size request, not
    // only the overlay's main child.
    gtk_overlay_set_measure_overlay(layers_, rootStage_, TRUE);

    static const GActionEntry actions[] = {
        {dismissPresentedAction, onDismissPresented, nullptr, nullptr, nullptr, {}},
        {navigateBackAction, onNavigateBack, nullptr, nullptr, nullptr, {}},
    };
    // This host is the user data of both actions and is cast back in the callbacks; the entries
    // have no parameter type and no state, so they are plain activatable actions.
    g_action_map_add_action_entries(G_ACTION_MAP(window_.get()), actions, G_N_ELEMENTS(actions), this);
    if (application) {
        static const char* const escape[] = {"Escape", nullptr};
        static const char* const altLeft[] = {"<Alt>Left", nullptr};
        gtk_application_set_accels_for_action(application, "win.dismiss-presented", escape);
        gtk_application_set_accels_for_action(application, "win.navigate-back", altLeft);
    }
    // Sets the actions' enabled state from the presented stack before any screen has been shown.
    updateActions();

    // On destroy, running animations are finished while their widgets still exist; then destroyed_
    // makes later calls skip GTK work, and it also keeps the destructor from destroying the window
    // a second time.
    signals_.connect(window_.get(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        static_cast<GtkWindowHost*>(data)->finishAnimations();
        static_cast<GtkWindowHost*>(data)->destroyed_ = true;
    }), this);
}

GtkWindowHost::~GtkWindowHost()
{
    // Animations are finished before the layers and root animation that own them are released, and
    // signals are disconnected before gtk_window_destroy so the destroy handler does not run on a
    // host that is being torn down.
    finishAnimations();
    presentedLayers_.clear();
    rootAnimation_.reset();
    signals_.disconnectAll();
    if (!destroyed_)
        gtk_window_destroy(gtkWindow());
}

void GtkWindowHost::finishAnimations()
{
    // Finishing a dismissal removes its layer from the list, so the animations are gathered first;
    // a finished dismissal's animation is only deleted once the main loop is back.
    std::vector<WidgetAnimation*> running;
    if (rootAnimation_)
        running.push_back(rootAnimation_.get());
    for (auto& layer : presentedLayers_)
        if (layer->animation)
            running.push_back(layer->animation.get());
    for (auto* animation : running)
        animation->finish();
}

GtkWidget* GtkWindowHost::widgetFor(const std::shared_ptr<ViewController>& controller)
{
    // ScreenWidget::widgetFor also creates a navigation container's view the first time it is
    // asked for.
    return controller ? ScreenWidget::widgetFor(controller) : nullptr;
}

void GtkWindowHost::showRoot(const std::shared_ptr<ViewController>& controller, const TransitionOptions* transition)
{
    if (destroyed_)
        return;
    // A transition still running ends at once; the new one starts from what is on screen.
    if (rootAnimation_)
        rootAnimation_->finish();
    rootAnimation_.reset();

    startupMark("root screen shown");
    GtkWidget* incoming = widgetFor(controller);
    // A screen waiting in the background overlay gets its opacity, pointer, focus and
    // accessibility back before it moves into the root stage.
    if (incoming && incoming == preparedWidget_)
        bringIntoSight(incoming);
    GtkWidget* outgoing = transitionBinGetChild(rootStage_);
    GObjectPtr<GdkPaintable> image;
    // The old root is captured as an image only when there are options and the screen really
    // changes; showing the same controller again with options animates without an outgoing image.
    if (transition && outgoing && outgoing != incoming)
        image = stillImageOf(rootStage_);
    transitionBinSetChild(rootStage_, incoming);
    // Without options, the stage drops any outgoing image and goes back to the neutral frame.
    if (!transition) {
        transitionBinSetOutgoing(rootStage_, nullptr);
        transitionBinSetFrame(rootStage_, {});
        return;
    }

    // The options are copied because the pointer belongs to the caller, while the tick lambda
    // lives as long as the animation does.
    const TransitionOptions options = *transition;
    transitionBinSetOutgoing(rootStage_, image.get());
    // Progress 0 puts both pictures at the start position for the direction before the first tick
    // arrives.
    transitionBinSetFrame(rootStage_, transitionFrame(options.direction, 0.0));
    rootTransition_ = RootTransitionState{true, options.direction, options.style, options.duration, 0.0, 0.0};
    // The tick receives the elapsed fraction of the duration and stores it, with the curve's
    // progress, for rootTransition(); the end callback clears running and the outgoing image.
    rootAnimation_ = std::make_unique<WidgetAnimation>(
        rootStage_, options.duration,
        [this, options](double time) {
            rootTransition_.time = time;
            rootTransition_.progress = curveProgress(options.style, time);
            transitionBinSetFrame(rootStage_, transitionFrame(options.direction, rootTransition_.progress));
        },
        [this] {
            rootTransition_.running = false;
            transitionBinSetOutgoing(rootStage_, nullptr);
            transitionBinSetFrame(rootStage_, {});
        });
    rootAnimation_->play();
}

void GtkWindowHost::showPresented(const std::shared_ptr<ViewController>& controller, bool animated)
{
    if (destroyed_)
        return;
    auto layer = std::make_unique<PresentedLayer>();
    // The raw pointer only identifies the layer for hidePresented; the layer does not own the
    // controller.
    layer->controller = controller.get();
    // The focused widget is held by a reference, so it is still valid when the layer goes and
    // focus is handed back.
    layer->previousFocus = GObjectPtr<GtkWidget>::retain(gtk_window_get_focus(gtkWindow()));
    layer->bin = transitionBinNew();
    transitionBinSetChild(layer->bin, widgetFor(controller));
    gtk_overlay_add_overlay(layers_, layer->bin);
    PresentedLayer* added = layer.get();
    presentedLayers_.push_back(std::move(layer));
    // The new layer becomes the only interactive one, and the actions turn on if it is a
    // navigation container.
    updateInteractivity();
    updateActions();
    // Moves keyboard focus to the first focusable widget inside the new screen.
    gtk_widget_child_focus(added->bin, GTK_DIR_TAB_FORWARD);

    if (!animated)
        return;
    TransitionFrame below;
    // The slide starts at y 1.0 and the tick sets 1.0 minus the ease-out progress, so a progress
    // of 0.6 gives y 0.4; the end callback restores the neutral frame.
    below.incoming.y = 1.0;
    transitionBinSetFrame(added->bin, below);
    GtkWidget* bin = added->bin;
    added->animation = std::make_unique<WidgetAnimation>(
        bin, presentationSeconds,
        [bin](double time) {
            TransitionFrame frame;
            frame.incoming.y = 1.0 - curveProgress(TransitionOptions::Curve::easeOut, time);
            transitionBinSetFrame(bin, frame);
        },
        [bin] { transitionBinSetFrame(bin, {}); });
    added->animation->play();
}

void GtkWindowHost::hidePresented(const std::shared_ptr<ViewController>& controller, bool animated,
                                  std::function<void()> done)
{
    // Layers are matched by controller pointer; a leaving layer has a null controller, so hiding
    // the same screen twice does not find it again.
    auto found = std::find_if(presentedLayers_.begin(), presentedLayers_.end(),
                              [&](const auto& layer) { return layer->controller == controller.get(); });
    // An unknown controller or a destroyed window still runs done, so a caller waiting on it goes
    // on.
    if (found == presentedLayers_.end() || destroyed_) {
        if (done)
            done();
        return;
    }
    PresentedLayer* layer = found->get();
    // A presentation that is still sliding in jumps to its end first, so the hide starts from the
    // resting position.
    if (layer->animation)
        layer->animation->finish();
    // The layer below takes input again at once; the leaving one no longer does.
    setInteractive(layer->bin, false);
    // A null controller marks the layer as leaving: updateInteractivity, updateActions and later
    // lookups pass over it.
    layer->controller = nullptr;
    updateActions();

    // The remover looks the layer up again by pointer because the list may have changed while the
    // animation ran; if the layer is no longer there, it returns at once.
    auto remove = [this, layer, done = std::move(done)] {
        auto found = std::find_if(presentedLayers_.begin(), presentedLayers_.end(),
                                  [&](const auto& entry) { return entry.get() == layer; });
        if (found == presentedLayers_.end())
            return;
        std::unique_ptr<PresentedLayer> leaving = std::move(*found);
        presentedLayers_.erase(found);
        // After destroy, the widget work is skipped, but the layer is still dropped and done still
        // runs.
        if (!destroyed_) {
            transitionBinSetChild(leaving->bin, nullptr);
            gtk_overlay_remove_overlay(layers_, leaving->bin);
            updateInteractivity();
            GtkWidget* focus = leaving->previousFocus.get();
            // Focus goes back only if the earlier widget is still inside this window.
            if (focus && gtk_widget_get_root(focus) == GTK_ROOT(gtkWindow()))
                gtk_widget_grab_focus(focus);
        }
        // The animation that called this may be running; it goes once the main loop is back.
        if (leaving->animation)
            g_idle_add_once(+[](gpointer data) { delete static_cast<WidgetAnimation*>(data); },
                            leaving->animation.release());
        if (done)
            done();
    };
    // Recomputed before removal, so the layer below takes input during the whole slide-out.
    updateInteractivity();
    if (!animated) {
        remove();
        return;
    }
    GtkWidget* bin = layer->bin;
    layer->animation = std::make_unique<WidgetAnimation>(
        bin, presentationSeconds,
        [bin](double time) {
            TransitionFrame frame;
            // Here y rises from 0 to 1 on an ease-in curve, the reverse of showPresented; the end
            // callback is the remover, which is why the animation cannot be deleted inside it.
            frame.incoming.y = curveProgress(TransitionOptions::Curve::easeIn, time);
            transitionBinSetFrame(bin, frame);
        },
        std::move(remove));
    layer->animation->play();
}

void GtkWindowHost::updateInteractivity()
{
    // Only the topmost layer that is not leaving takes input.
    GtkWidget* top = rootStage_;
    // Example: with root, A leaving (null controller) and B, the top is B; with root and a leaving
    // A only, the top is rootStage_, so the root takes input while A slides away.
    for (auto& layer : presentedLayers_)
        if (layer->controller)
            top = layer->bin;
    setInteractive(rootStage_, top == rootStage_);
    for (auto& layer : presentedLayers_)
        setInteractive(layer->bin, layer->bin == top);
}

void GtkWindowHost::updateActions()
{
    const bool containerOnTop = presentedContainer(*this) != nullptr;
    // Both actions share the one condition, a navigation container on top.
    for (const char* name : {dismissPresentedAction, navigateBackAction}) {
        GAction* action = g_action_map_lookup_action(G_ACTION_MAP(window_.get()), name);
        g_simple_action_set_enabled(G_SIMPLE_ACTION(action), containerOnTop);
    }
}

void GtkWindowHost::onDismissPresented(GSimpleAction*, GVariant*, gpointer data)
{
    auto* self = static_cast<GtkWindowHost*>(data);
    // The condition is checked again when the action fires; only a container on top is dismissed.
    if (presentedContainer(*self))
        self->dismissPresented(true);
}

void GtkWindowHost::onNavigateBack(GSimpleAction*, GVariant*, gpointer data)
{
    if (auto container = presentedContainer(*static_cast<GtkWindowHost*>(data)))
        container->popViewController(true);
}

void GtkWindowHost::showWindow()
{
    if (!destroyed_)
        gtk_window_present(gtkWindow());
    // Each frame, for the start-up trace.
    if (startupTracing() && !destroyed_) {
        // The handler has no user data and is not kept in signals_; it marks every frame the
        // window's clock paints.
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gtkWindow())))
            g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) { startupMark("frame painted"); }), nullptr);
    }
    startupMark("window shown");
}

void GtkWindowHost::afterNextFrame(std::function<void()> work)
{
    // After destroy, the base Window version receives the work instead.
    if (destroyed_) {
        Window::afterNextFrame(std::move(work));
        return;
    }
    // A window that is not drawn (minimised, or never mapped) must not hold the work back for
    // good: it runs at the latest after a few seconds, once either way.
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    // Both triggers share runOnce; std::exchange empties the stored function on the first call, so
    // the second call finds nothing and the work runs once.
    auto runOnce = [pending] {
        if (auto work = std::exchange(*pending, nullptr))
            work();
    };
    afterNextPaint(GTK_WIDGET(gtkWindow()), {}, runOnce);
    mainQueue().after(undrawnFrameWait, runOnce);
}

void GtkWindowHost::prepareOutOfSight(const std::shared_ptr<ViewController>& controller)
{
    GtkWidget* widget = widgetFor(controller);
    // Nothing happens when the screen has no widget, when the widget already has a parent, or when
    // another screen is already prepared: only one waits at a time.
    if (destroyed_ || !widget || gtk_widget_get_parent(widget) || preparedWidget_)
        return;
    // Mapped at the window's size under the root, so that the web engine counts the page as shown
    // and draws it; never painted (a widget of no opacity is skipped), never the target of a
    // pointer, out of the focus chain and hidden from assistive technology.
    gtk_widget_set_opacity(widget, 0.0);
    gtk_widget_set_can_target(widget, FALSE);
    gtk_widget_set_can_focus(widget, FALSE);
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    gtk_overlay_add_overlay(backgroundLayers_, widget);
    preparedWidget_ = widget;
}

void GtkWindowHost::bringIntoSight(GtkWidget* widget)
{
    // showRoot calls this just before the widget is placed into the root stage.
    preparedWidget_ = nullptr;
    gtk_widget_set_opacity(widget, 1.0);
    gtk_widget_set_can_target(widget, TRUE);
    gtk_widget_set_can_focus(widget, TRUE);
    gtk_accessible_reset_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN);
}

void GtkWindowHost::showTitle(const std::string& title)
{
    if (!destroyed_)
        gtk_window_set_title(gtkWindow(), title.c_str());
}

void GtkWindowHost::showTransitionBackground(int layer, const TransitionOptions::Background& background)
{
    if (destroyed_)
        return;
    GtkWidget* widget = nullptr;
    // A solid colour gets a new drawing area and a custom view gets its screen's widget; anything
    // else, or a view with no widget, becomes an empty box, so the layer still gets a widget.
    if (auto* color = std::get_if<TransitionSolidColor>(&background))
        widget = solidColorLayer(color->color);
    else if (auto* custom = std::get_if<TransitionCustomView>(&background))
        widget = widgetFor(custom->view);
    if (!widget)
        widget = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Held while it moves from wherever it was.
    auto moving = GObjectPtr<GtkWidget>::retain(widget);
    detachFromParent(widget);
    gtk_overlay_add_overlay(backgroundLayers_, widget);
    // The map lets removeTransitionBackground find the widget by its layer number.
    backgroundWidgets_[layer] = widget;
}

void GtkWindowHost::removeTransitionBackground(int layer)
{
    auto found = backgroundWidgets_.find(layer);
    if (found == backgroundWidgets_.end())
        return;
    GtkWidget* widget = found->second;
    backgroundWidgets_.erase(found);
    // The widget is removed only if it is still a child of the background overlay; one that has
    // moved somewhere else is left where it is.
    if (!destroyed_ && gtk_widget_get_parent(widget) == GTK_WIDGET(backgroundLayers_))
        gtk_overlay_remove_overlay(backgroundLayers_, widget);
}

std::vector<GtkWidget*> GtkWindowHost::transitionBackgroundWidgets() const
{
    std::vector<GtkWidget*> widgets;
    // std::map iterates by key, so the widgets come out in ascending layer number.
    for (const auto& [layer, widget] : backgroundWidgets_)
        widgets.push_back(widget);
    return widgets;
}

std::vector<GtkWidget*> GtkWindowHost::presentedLayers() const
{
    std::vector<GtkWidget*> layers;
    for (const auto& layer : presentedLayers_)
        layers.push_back(layer->bin);
    return layers;
}

void GtkWindowHost::showAlert(const std::string& title, const std::string& message, const std::string& buttonTitle)
{
    if (destroyed_)
        return;
    // An empty message passes nullptr, so the dialog shows only its heading.
    GtkWidget* dialog = adw_message_dialog_new(gtkWindow(), title.c_str(), message.empty() ? nullptr : message.c_str());
    adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), "close", buttonTitle.c_str());  // Id: not translated.
    adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), "close");
    // The single response is both the default and the close response, so confirming and closing
    // the dialog give the same result.
    adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "close");
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkWindowHost::showNotice(const std::string& message)
{
    if (destroyed_)
        return;
    // A toast title is one line; a label of its own wraps the whole message.
    AdwToast* toast = adw_toast_new("");
    GtkWidget* label = gtk_label_new(message.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // A toast is as wide as its title asks; a narrow request keeps it within a phone's width.
    gtk_label_set_width_chars(GTK_LABEL(label), 20);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 30);
    // The toast's round ends would cut into the first and last lines.
    gtk_widget_set_margin_top(label, 12);
    gtk_widget_set_margin_bottom(label, 12);
    gtk_widget_set_margin_start(label, 12);
    adw_toast_set_custom_title(toast, label);
    // A timeout of 0 keeps the notice until it is dismissed; high priority shows it at once
    // instead of behind queued toasts.
    adw_toast_set_timeout(toast, 0);
    adw_toast_set_priority(toast, ADW_TOAST_PRIORITY_HIGH);
    adw_toast_overlay_add_toast(toastOverlay_, toast);
}

void GtkWindowHost::showToast(const std::string& title, const std::optional<std::string>& buttonLabel,
                              std::function<void()> action, unsigned timeoutSeconds)
{
    if (destroyed_)
        return;
    AdwToast* toast = adw_toast_new(title.c_str());
    adw_toast_set_timeout(toast, timeoutSeconds);
    if (buttonLabel) {
        adw_toast_set_button_label(toast, buttonLabel->c_str());
        // The action is moved to the heap and freed by the handler's destroy notify; an empty
        // function is checked before it is called.
        auto* stored = new std::function<void()>(std::move(action));
        g_signal_connect_data(toast, "button-clicked", G_CALLBACK(+[](AdwToast*, gpointer data) {
            if (auto& action = *static_cast<std::function<void()>*>(data))
                action();
        }), stored, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                              G_CONNECT_DEFAULT);
    }
    // The bar offset is taken from the topmost layer, even one that is leaving, or from the root
    // stage when nothing is presented.
    GtkWidget* top = presentedLayers_.empty() ? rootStage_ : presentedLayers_.back()->bin;
    placeToastsAboveBottomBar(GTK_WIDGET(toastOverlay_), top);
    adw_toast_overlay_add_toast(toastOverlay_, toast);
}

}  // namespace quorvilander::linux_host
