/*
 * Records what the host window is asked to do: each call appends a line to the shared journal, and
 * alerts and notices are also kept in their own lists. Hiding completes at once, or is held until
 * finishHiding when holdHiding is set. screenName supplies the name each journal line uses for a
 * controller.
 */
#include "support/FakeWindow.h"

#include "ui/MainNavigationController.h"

namespace quorvilander::testing {

// Gives none for null, container(X) for a navigation controller (X being its first child, or
// none), the name of a JournalingScreen, and screen for anything else. For example, a container
// whose first child is named home gives container(home).
std::string screenName(const std::shared_ptr<ViewController>& controller)
{
    if (!controller)
        return "none";
    if (auto container = std::dynamic_pointer_cast<MainNavigationController>(controller))
        return "container(" + screenName(container->viewControllers().empty() ? nullptr
                                                                               : container->viewControllers().front()) + ")";
    if (auto screen = std::dynamic_pointer_cast<JournalingScreen>(controller))
        return screen->name;
    return "screen";
}

FakeWindow::FakeWindow(std::shared_ptr<Journal> journal)
    : journal(std::move(journal))
{
}

void FakeWindow::showAlert(const std::string& title, const std::string& message, const std::string& buttonTitle)
{
    alerts.push_back({title, message, buttonTitle});
    journal->push_back("alert " + title);
}

void FakeWindow::showNotice(const std::string& message)
{
    notices.push_back(message);
    journal->push_back("notice");
}

void FakeWindow::finishHiding()
{
    // The callbacks are moved out and the list cleared before any runs, so a callback that hides
    // again queues into a fresh list for the next finishHiding.
    auto held = std::move(heldHiding_);
    heldHiding_.clear();
    for (auto& done : held)
        done();
}

void FakeWindow::showRoot(const std::shared_ptr<ViewController>& controller, const TransitionOptions* transition)
{
    // Only the latest transition is kept; a call without one leaves the previous value in place.
    if (transition)
        lastTransition = *transition;
    journal->push_back("showRoot " + screenName(controller) + (transition ? " transition" : ""));
}

void FakeWindow::showPresented(const std::shared_ptr<ViewController>& controller, bool)
{
    journal->push_back("showPresented " + screenName(controller));
}

void FakeWindow::hidePresented(const std::shared_ptr<ViewController>& controller, bool, std::function<void()> done)
{
    journal->push_back("hidePresented " + screenName(controller));
    // The journal line is written either way; while holdHiding is set, completion waits for
    // finishHiding.
    if (holdHiding)
        heldHiding_.push_back(std::move(done));
    else
        done();
}

void FakeWindow::showWindow()
{
    journal->push_back("showWindow");
}

void FakeWindow::showTitle(const std::string& title)
{
    journal->push_back("title " + title);
}

void FakeWindow::showTransitionBackground(int layer, const TransitionOptions::Background&)
{
    journal->push_back("background+ " + std::to_string(layer));
}

void FakeWindow::removeTransitionBackground(int layer)
{
    journal->push_back("background- " + std::to_string(layer));
}

JournalingScreen::JournalingScreen(std::string name, std::shared_ptr<Journal> journal)
    : name(std::move(name))
    , journal_(std::move(journal))
{
}

// Each lifecycle step appends a line prefixed with the screen's name, so the order of several
// screens' steps can be checked in one journal.
void JournalingScreen::viewDidLoad() { journal_->push_back(name + ".didLoad"); }
void JournalingScreen::viewWillAppear() { journal_->push_back(name + ".willAppear"); }
void JournalingScreen::viewDidAppear() { journal_->push_back(name + ".didAppear"); }
void JournalingScreen::viewWillDisappear() { journal_->push_back(name + ".willDisappear"); }

}  // namespace quorvilander::testing
