/*
 * Ranks the tabs by recent use, takes the loaded background tabs past the live budget as
 * candidates, and decides each from its form state. tabsToUnload turns the candidates into unload
 * or ask steps, while nextUnloadCheck scans the same candidates for grace deadlines. Both are pure
 * and keep nothing between calls.
 */
#include "browser/TabUnloadPolicy.h"

#include <algorithm>
#include <numeric>

namespace quorvilander {
namespace {

// Positions from the most recently used to the least; the tab on screen first of all.
std::vector<std::size_t> byRecentUse(const std::vector<TabState>& tabs)
{
    std::vector<std::size_t> order(tabs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Visible tabs sort first, then the later lastUsed; ties keep the given order. Example: A
    // visible, B used at 10, C at 20 gives A, C, B.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        if (tabs[left].visible != tabs[right].visible)
            return tabs[left].visible;
        return tabs[left].lastUsed > tabs[right].lastUsed;
    });
    return order;
}

bool inFormGrace(const TabState& tab, std::chrono::system_clock::time_point now, const TabUnloadRule& rule)
{
    return now - tab.lastUsed < rule.filledFormGrace;
}

// The tabs past the live budget that are still loaded, least recently used first.
std::vector<std::size_t> unloadCandidates(const std::vector<TabState>& tabs, const TabUnloadRule& rule)
{
    const auto order = byRecentUse(tabs);
    std::vector<std::size_t> candidates;
    // Walks ranks from the last down to the budget, least recently used first: five tabs with
    // liveTabs 3 visit ranks 4 then 3, and a budget above the size visits none.
    for (std::size_t rank = order.size(); rank-- > std::min(rule.liveTabs, order.size());) {
        const TabState& tab = tabs[order[rank]];
        // A visible tab falls past the budget only when liveTabs is below the number of visible
        // tabs.
        if (tab.loaded && !tab.visible)
            candidates.push_back(order[rank]);
    }
    return candidates;
}

}  // namespace

std::vector<UnloadDecision> tabsToUnload(const std::vector<TabState>& tabs, std::chrono::system_clock::time_point now,
                                         const TabUnloadRule& rule)
{
    std::vector<UnloadDecision> decisions;
    for (std::size_t position : unloadCandidates(tabs, rule)) {
        const TabState& tab = tabs[position];
        switch (tab.form) {
        case FormState::unknown:
            decisions.push_back({position, UnloadStep::askAboutForm});
            break;
        case FormState::none:
            decisions.push_back({position, UnloadStep::unload});
            break;
        case FormState::keepable:
            // A tab still in its grace gets no decision now; nextUnloadCheck reports when the
            // grace ends.
            if (!inFormGrace(tab, now, rule))
                decisions.push_back({position, UnloadStep::unload});
            break;
        case FormState::notKeepable:
            break;
        }
    }
    return decisions;
}

std::optional<std::chrono::system_clock::time_point> nextUnloadCheck(const std::vector<TabState>& tabs,
                                                                     std::chrono::system_clock::time_point now,
                                                                     const TabUnloadRule& rule)
{
    std::optional<std::chrono::system_clock::time_point> next;
    for (std::size_t position : unloadCandidates(tabs, rule)) {
        const TabState& tab = tabs[position];
        if (tab.form != FormState::keepable || !inFormGrace(tab, now, rule))
            continue;
        // Example: used at t, now t+20 s, grace 60 s gives t+60 s; the earliest due among the tabs
        // wins.
        const auto due = tab.lastUsed + rule.filledFormGrace;
        if (!next || due < *next)
            next = due;
    }
    return next;
}

}  // namespace quorvilander
