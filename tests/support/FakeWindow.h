#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/ViewController.h"
#include "ui/Window.h"

namespace quorvilander::testing {

// A shared, ordered record of what happened, written by the fakes of one test.
using Journal = std::vector<std::string>;

// A window without a display: records what the host is asked to do ("showRoot X", "showRoot X
// fade", "showPresented X", "hidePresented X", "showWindow", "title T", "background+ N",
// "background- N", "alert T", "notice"), where X is the screen's name (see JournalingScreen) or "none".
// Hiding completes at once unless `holdHiding` is set; then `finishHiding()` completes it.
class FakeWindow final : public Window {
public:
    explicit FakeWindow(std::shared_ptr<Journal> journal = std::make_shared<Journal>());

    void showAlert(const std::string& title, const std::string& message, const std::string& buttonTitle) override;
    void showNotice(const std::string& message) override;

    std::shared_ptr<Journal> journal;
    std::optional<TransitionOptions> lastTransition;
    struct Alert {
        std::string title;
        std::string message;
        std::string buttonTitle;
        friend bool operator==(const Alert&, const Alert&) = default;
    };
    // Every alert shown, in order.
    std::vector<Alert> alerts;
    // Every notice shown, in order.
    std::vector<std::string> notices;
    bool holdHiding = false;
    void finishHiding();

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
    std::vector<std::function<void()>> heldHiding_;
};

// A screen that writes its lifecycle steps to the journal as "NAME.didLoad", "NAME.willAppear",
// "NAME.didAppear", "NAME.willDisappear".
class JournalingScreen : public ViewController {
public:
    JournalingScreen(std::string name, std::shared_ptr<Journal> journal);
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;

    const std::string name;

private:
    std::shared_ptr<Journal> journal_;
};

// The name a journaling screen (or container of one) goes by in a fake window's journal.
std::string screenName(const std::shared_ptr<ViewController>& controller);

}  // namespace quorvilander::testing
