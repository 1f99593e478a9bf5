#pragma once

#include <adwaita.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"
#include "linux/ui/WidgetAnimation.h"
#include "ui/Window.h"

namespace quorvilander::linux_host {

// The app's `Window` on an AdwApplicationWindow (layout: QuorvilanderWindow.ui). The root screen
// is drawn in a transition bin: a root change with options draws the old root as a still image
// and moves or fades both over the duration, through the options' curve. Modal screens lie over
// it, full window, sliding up in 0.2 s; what they cover takes no pointer or keyboard input.
// Alerts are AdwMessageDialogs with one button; toasts come from an AdwToastOverlay.
// Keyboard: Escape closes a presented navigation container, Alt+Left goes back in it.
class GtkWindowHost final : public Window {
public:
    static constexpr double presentationSeconds = 0.2;

    explicit GtkWindowHost(GtkApplication* application);
    ~GtkWindowHost() override;

    GtkWindow* gtkWindow() const { return GTK_WINDOW(window_.get()); }

    void showAlert(const std::string& title, const std::string& message, const std::string& buttonTitle) override;
    // A toast that stays until it is dismissed; the message wraps over several lines.
    void showNotice(const std::string& message) override;
    void afterNextFrame(std::function<void()> work) override;
    void prepareOutOfSight(const std::shared_ptr<ViewController>& controller) override;
    // A toast at the bottom of the window, above the bottom bar of the screen on top; with a button
    // label, the button runs the action.
    void showToast(const std::string& title, const std::optional<std::string>& buttonLabel = std::nullopt,
                   std::function<void()> action = {}, unsigned timeoutSeconds = 5);

    // What the root transition is doing now.
    struct RootTransitionState {
        bool running = false;
        TransitionOptions::Direction direction = TransitionOptions::Direction::toRight;
        TransitionOptions::Curve curve = TransitionOptions::Curve::linear;
        double duration = 0;
        // The elapsed fraction of the duration, and the curve's progress at it.
        double time = 0;
        double progress = 0;
    };
    RootTransitionState rootTransition() const { return rootTransition_; }
    // The transition bin that shows the root screen.
    GtkWidget* rootStage() const { return rootStage_; }
    // The layers behind the root while transition backgrounds are shown, the oldest first.
    std::vector<GtkWidget*> transitionBackgroundWidgets() const;
    // The layer of each presented screen, the lowest first.
    std::vector<GtkWidget*> presentedLayers() const;

protected:
    void showRoot(const std::shared_ptr<ViewController>& controller, const TransitionOptions* transition) override;
    void showPresented(const std::shared_ptr<ViewController>& controller, bool animated) override;
    void hidePresented(const std::shared_ptr<ViewController>& controller, bool animated,
                       std::function<void()> done) override;
    void showWindow() override;
    void showTitle(const std::string& title) override;
    void showTransitionBackground(int layer, const TransitionOptions::Background& background) override;
    void removeTransitionBackground(int layer) override;

private:
    struct PresentedLayer {
        const ViewController* controller = nullptr;
        GtkWidget* bin = nullptr;
        std::unique_ptr<WidgetAnimation> animation;
        // Where the keyboard focus was before the screen came, given back when it goes.
        GObjectPtr<GtkWidget> previousFocus;
    };

    static void onDismissPresented(GSimpleAction*, GVariant*, gpointer self);
    static void onNavigateBack(GSimpleAction*, GVariant*, gpointer self);
    void finishAnimations();
    void updateActions();
    void updateInteractivity();
    GtkWidget* widgetFor(const std::shared_ptr<ViewController>& controller);

    GObjectPtr<AdwApplicationWindow> window_;
    AdwToastOverlay* toastOverlay_ = nullptr;
    GtkOverlay* layers_ = nullptr;
    GtkOverlay* backgroundLayers_ = nullptr;
    GtkWidget* rootStage_ = nullptr;
    bool destroyed_ = false;

    std::unique_ptr<WidgetAnimation> rootAnimation_;
    RootTransitionState rootTransition_;
    std::vector<std::unique_ptr<PresentedLayer>> presentedLayers_;
    std::map<int, GtkWidget*> backgroundWidgets_;
    // The screen prepared out of sight (a child of the background layers) until it becomes the root.
    GtkWidget* preparedWidget_ = nullptr;
    void bringIntoSight(GtkWidget* widget);
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
