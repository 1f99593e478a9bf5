/*
 * Keeps the process's open tabs with the time each was last on screen, and unloads the background
 * tabs that tabsToUnload gives up under unloadRule. Showing a page queues one unload pass on the
 * main queue. The pass builds a TabState for each tab in list order and asks each chosen tab for
 * its filled form; the answer reruns the decision for that tab alone. Every deferred callback
 * holds self_ and the page weakly, so nothing runs once either is destroyed.
 */
#include "browser/NavigationManager.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "browser/WebContentViewController.h"
#include "platform/MainQueue.h"

namespace quorvilander {
namespace {

// A kind outside the three named ones falls through the switch and counts as notKeepable.
FormState formState(const FilledForm& form)
{
    switch (form.kind) {
    case FilledForm::Kind::none:
        return FormState::none;
    case FilledForm::Kind::keepable:
        return FormState::keepable;
    case FilledForm::Kind::notKeepable:
        return FormState::notKeepable;
    }
    return FormState::notKeepable;
}

// Runs the task on the manager if it still exists.
template <typename Task>
auto onManager(const std::shared_ptr<NavigationManager*>& self, Task task)
{
    // The task is copied into the wrapper and self_ is held weakly: when the manager is destroyed
    // its self_ goes with it, the lock fails and a queued task is dropped.
    return [weakSelf = std::weak_ptr<NavigationManager*>(self), task](auto&&... arguments) {
        if (auto alive = weakSelf.lock())
            task(**alive, arguments...);
    };
}

}  // namespace

NavigationManager& NavigationManager::shared()
{
    if (NavigationManager* instance = SharedReplacement<NavigationManager>::current())
        return *instance;
    static NavigationManager instance;
    return instance;
}

void NavigationManager::registerTab(std::shared_ptr<WebContentViewController> page)
{
    // The new tab takes the current time as its last use, so it starts as the most recently used
    // tab.
    currentTabs.insert(currentTabs.begin(), NavigationTab{std::move(page), clock->now()});
}

void NavigationManager::closeTab(std::size_t position)
{
    assert(position < currentTabs.size());
    // The observation is stopped before the erase, which may drop the registry's last reference to
    // the page.
    if (const auto& page = currentTabs[position].controller) {
        if (page->observation) {
            page->observation->invalidate();
            page->observation.reset();
        }
    }
    currentTabs.erase(currentTabs.begin() + static_cast<std::ptrdiff_t>(position));
}

NavigationTab* NavigationManager::findTab(const WebContentViewController& page)
{
    auto found = std::find_if(currentTabs.begin(), currentTabs.end(),
                              [&](const NavigationTab& tab) { return tab.controller.get() == &page; });
    return found == currentTabs.end() ? nullptr : &*found;
}

void NavigationManager::tabShown(const WebContentViewController& page)
{
    if (NavigationTab* tab = findTab(page))
        tab->lastUsed = clock->now();
    // Several switches before the queue runs make one look at the tabs.
    if (std::exchange(unloadQueued_, true))
        return;
    mainQueue().async(onManager(self_, [](NavigationManager& manager) {
        // Cleared before the pass, so a tab shown afterwards queues a fresh one.
        manager.unloadQueued_ = false;
        manager.unloadBackgroundTabs();
    }));
}

void NavigationManager::tabHidden(const WebContentViewController& page)
{
    if (NavigationTab* tab = findTab(page))
        tab->lastUsed = clock->now();
}

std::vector<TabState> NavigationManager::tabStates() const
{
    std::vector<TabState> states;
    states.reserve(currentTabs.size());
    for (const NavigationTab& tab : currentTabs)
        states.push_back(TabState{tab.controller->isOnScreen(), !tab.controller->contentWebView->isUnloaded(), tab.lastUsed,
                                  FormState::unknown});
    return states;
}

void NavigationManager::unloadBackgroundTabs()
{
    for (const UnloadDecision& decision : tabsToUnload(tabStates(), clock->now(), unloadRule)) {
        // Every form is unknown here, so each decision is to ask.
        std::weak_ptr<WebContentViewController> page = currentTabs[decision.position].controller;
        // The manager and the page are both captured weakly, because the answer can arrive after
        // either is gone.
        currentTabs[decision.position].controller->contentWebView->readFilledForm(
            onManager(self_, [page](NavigationManager& manager, const FilledForm& form) {
                if (auto alive = page.lock())
                    manager.decideWithForm(alive, form);
            }));
    }
}

void NavigationManager::decideWithForm(const std::shared_ptr<WebContentViewController>& page, const FilledForm& form)
{
    // The list may have changed while the page answered, so the tab is looked up again by
    // identity; a tab already closed ends the decision here.
    NavigationTab* tab = findTab(*page);
    if (!tab)
        return;
    // The pointer comes from findTab on the current list, so its distance from data() is the tab's
    // index.
    const auto position = static_cast<std::size_t>(tab - currentTabs.data());
    auto states = tabStates();
    // Only this tab's form is filled in; every other tab stays unknown.
    states[position].form = formState(form);
    const auto now = clock->now();
    const auto decisions = tabsToUnload(states, now, unloadRule);
    // The page is unloaded only when the fresh decision for this exact position is unload; an ask,
    // or no decision at all, keeps it.
    const bool unload = std::any_of(decisions.begin(), decisions.end(), [&](const UnloadDecision& decision) {
        return decision.position == position && decision.step == UnloadStep::unload;
    });
    if (unload) {
        page->unloadPage(form);
        return;
    }
    // Kept for its filled form: it is looked at again when its grace ends.
    if (auto due = nextUnloadCheck(states, now, unloadRule))
        scheduleCheck(*due);
}

void NavigationManager::scheduleCheck(std::chrono::system_clock::time_point at)
{
    // A time already past gives a negative delay, which is clamped to zero so the check runs
    // without waiting.
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(at - clock->now());
    mainQueue().after(std::max(delay, std::chrono::milliseconds(0)),
                      onManager(self_, [](NavigationManager& manager) { manager.unloadBackgroundTabs(); }));
}

}  // namespace quorvilander
