#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace quorvilander {

// Which background tabs give up their web view and web process, so that many open tabs cost
// little memory. A pure decision: the tabs' state and the time go in, the tabs to unload come out.
//
// The rule:
// - The tab on screen is never unloaded.
// - The `liveTabs` most recently used tabs (the one on screen counted among them) stay loaded.
// - Every other loaded tab is unloaded, the least recently used first.
// - Unloading never loses what the tab showed. A page whose form the user filled in (a text field,
//   a choice or an editable area changed from what the page came with) is kept loaded while it was
//   used within the last `filledFormGrace`: the user is likely to come back to it. Past that it is
//   unloaded with its filled values kept, and they are put back when the page reloads. A page
//   whose filled values cannot be kept (a file chosen for upload) is never unloaded.
// - "Used" means shown: a tab counts as used until the moment it left the screen.
struct TabUnloadRule {
    // Chosen by measurement: twenty light served pages in twenty tabs (bench-TabMemoryBench,
    // BM_ServedPagesInTabs) cost the app's whole process tree 537 MiB PSS with two live tabs, 599
    // with three, 627 with four and 1970 with all twenty. A live web process of a real site costs
    // two or three times one of those pages, so three live tabs is the most that keeps twenty tabs
    // under 700 MiB with room for such a site, while switching among the last three stays instant.
    std::size_t liveTabs = 3;
    std::chrono::seconds filledFormGrace{60};
};

// What the page holds that unloading could lose, as far as the page has told.
enum class FormState {
    // Not asked yet, or the page has not answered.
    unknown,
    none,
    // Filled values the page can hand over and take back after a reload.
    keepable,
    // Filled values that cannot be put back (a chosen file).
    notKeepable,
};

struct TabState {
    bool visible = false;
    bool loaded = true;
    // The last moment the tab was on screen.
    std::chrono::system_clock::time_point lastUsed;
    FormState form = FormState::unknown;
};

enum class UnloadStep {
    // Unload now.
    unload,
    // Ask the page whether it holds a filled form first, then decide again with the answer.
    askAboutForm,
};

struct UnloadDecision {
    // Position in the list given.
    std::size_t position;
    UnloadStep step;
    friend bool operator==(const UnloadDecision&, const UnloadDecision&) = default;
};

// The tabs to unload (or to ask about first), least recently used first. Tabs are given in any
// order; ties in `lastUsed` keep the given order (the earlier one counts as more recent).
std::vector<UnloadDecision> tabsToUnload(const std::vector<TabState>& tabs, std::chrono::system_clock::time_point now,
                                         const TabUnloadRule& rule = {});

// When the decision may change with no other event: the earliest moment a tab kept for its filled
// form leaves its grace; nothing when no tab waits for that.
std::optional<std::chrono::system_clock::time_point> nextUnloadCheck(const std::vector<TabState>& tabs,
                                                                     std::chrono::system_clock::time_point now,
                                                                     const TabUnloadRule& rule = {});

}  // namespace quorvilander
