/*
 * Checks the tab-unloading policy as plain functions. tabsToUnload takes tab states, a fixed now
 * and a rule with a live-tab budget, and returns ordered decisions by position; nextUnloadCheck
 * returns when a filled form's grace period next ends. Helpers build tabs by idle time relative to
 * now, and table rows run through one parameterized test. The cases expect that tabs past the
 * budget go least recently used first, that the tab on screen stays, and that a page with no
 * filled form unloads at once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "browser/TabUnloadPolicy.h"

namespace quorvilander {
namespace {

using std::chrono::seconds;
using Time = std::chrono::system_clock::time_point;

// A fixed instant, so results never depend on the real clock.
const Time now = Time(seconds(1'000'000));

// Time of last use for a tab idle for age, for example ago(seconds(40)) is 40 s before now.
Time ago(seconds age)
{
    return now - age;
}

// A loaded tab off screen; an unknown form makes the policy ask the page instead of unloading it.
TabState background(seconds age, FormState form = FormState::unknown)
{
    return TabState{false, true, ago(age), form};
}

TabState onScreen(seconds age = seconds(0))
{
    return TabState{true, true, ago(age), FormState::unknown};
}

TabState unloaded(seconds age)
{
    return TabState{false, false, ago(age), FormState::unknown};
}

UnloadDecision ask(std::size_t position)
{
    return {position, UnloadStep::askAboutForm};
}

UnloadDecision unload(std::size_t position)
{
    return {position, UnloadStep::unload};
}

// One table row: name becomes the test name, liveTabs the rule's budget, expected the exact
// ordered decisions.
struct PolicyCase {
    const char* name;
    std::vector<TabState> tabs;
    std::size_t liveTabs;
    std::vector<UnloadDecision> expected;
};

class TabUnloadPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(TabUnloadPolicy, DecidesWhichTabsUnload)
{
    const PolicyCase& c = GetParam();
    TabUnloadRule rule;
    rule.liveTabs = c.liveTabs;
    // Whole vectors are compared, so both the steps and their order must match.
    EXPECT_EQ(tabsToUnload(c.tabs, now, rule), c.expected);
}

// In the least-recently-used row, five loaded tabs with a budget of 3 leave two to go: idle 400 s
// at position 2, then 90 s at position 4. In the ties row, three tabs idle 7 s share the one place
// left after the tab on screen, so positions 3 then 2 go.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabUnloadPolicy,
    ::testing::Values(
        PolicyCase{"NoTabs", {}, 3, {}},
        PolicyCase{"AsManyTabsAsTheBudgetStayLoaded", {onScreen(), background(seconds(5)), background(seconds(9))}, 3, {}},
        // Positions are in the list's order (newest opened first), not in the order of use.
        PolicyCase{"TheLeastRecentlyUsedPastTheBudgetGoOldestFirst",
                   {background(seconds(30)), onScreen(), background(seconds(400)), background(seconds(2)),
                    background(seconds(90))},
                   3,
                   {ask(2), ask(4)}},
        PolicyCase{"TheTabOnScreenStaysThoughItWasOpenedFirst",
                   {background(seconds(1)), background(seconds(2)), onScreen(seconds(500))},
                   1,
                   {ask(1), ask(0)}},
        PolicyCase{"TheTabOnScreenCountsInTheBudget", {onScreen(), background(seconds(1)), background(seconds(2))}, 2, {ask(2)}},
        PolicyCase{"AnUnloadedTabIsNotUnloadedAgainNorCounted",
                   {onScreen(), unloaded(seconds(1)), background(seconds(2)), background(seconds(3))},
                   2,
                   {ask(3), ask(2)}},
        PolicyCase{"ABudgetOfNoneStillKeepsTheTabOnScreen", {background(seconds(1)), onScreen()}, 0, {ask(0)}},
        // Equal times: the earlier in the list counts as the more recent.
        PolicyCase{"TiesKeepTheListOrder",
                   {onScreen(), background(seconds(7)), background(seconds(7)), background(seconds(7))},
                   2,
                   {ask(3), ask(2)}},
        PolicyCase{"APageWithoutFilledFormUnloadsAtOnce", {onScreen(), background(seconds(1), FormState::none)}, 1, {unload(1)}},
        PolicyCase{"AFilledFormKeepsItsPageWithinTheMinute",
                   {onScreen(), background(seconds(59), FormState::keepable)},
                   1,
                   {}},
        PolicyCase{"AFilledFormUnloadsWithItsValuesOnceTheMinuteIsOver",
                   {onScreen(), background(seconds(60), FormState::keepable)},
                   1,
                   {unload(1)}},
        PolicyCase{"AFilledFormThatCannotBeKeptKeepsItsPageForever",
                   {onScreen(), background(seconds(86'400), FormState::notKeepable)},
                   1,
                   {}},
        PolicyCase{"AFilledFormWithinTheBudgetIsNoConcern",
                   {onScreen(), background(seconds(600), FormState::keepable)},
                   2,
                   {}}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

// With a budget of 1, every background tab is past it. The keepable tabs idle 10 s and 40 s are
// still inside their 60-second grace, and the older one leaves it first, 20 s after now.
TEST(TabUnloadPolicyChecks, TheNextCheckIsWhenTheEarliestFilledFormLeavesItsGrace)
{
    const std::vector<TabState> tabs{onScreen(), background(seconds(10), FormState::keepable),
                                     background(seconds(40), FormState::keepable), background(seconds(50))};
    EXPECT_EQ(nextUnloadCheck(tabs, now, TabUnloadRule{1}), ago(seconds(40)) + seconds(60));
}

TEST(TabUnloadPolicyChecks, NoCheckIsDueWithoutAFilledFormInItsGrace)
{
    const TabUnloadRule rule{1};
    // Past the grace (unloaded at once), never kept, or within the budget.
    EXPECT_EQ(nextUnloadCheck({onScreen(), background(seconds(61), FormState::keepable)}, now, rule), std::nullopt);
    EXPECT_EQ(nextUnloadCheck({onScreen(), background(seconds(1), FormState::notKeepable)}, now, rule), std::nullopt);
    EXPECT_EQ(nextUnloadCheck({onScreen(), background(seconds(1), FormState::keepable)}, now, TabUnloadRule{2}), std::nullopt);
    EXPECT_EQ(nextUnloadCheck({onScreen(), background(seconds(1))}, now, rule), std::nullopt);
}

}  // namespace
}  // namespace quorvilander
