#include "remote/ABTests.h"

#include <cstdio>
#include <cstdlib>

#include "analytics/QuorvilanderAnalytics.h"
#include "platform/Console.h"

namespace quorvilander {

ABTests& ABTests::shared()
{
    // A function-local static is initialised exactly once, also under concurrent first use.
    static ABTests instance;
    return instance;
}

void ABTests::publishParticipatingTests(const std::vector<std::string_view>& ids) const
{
    std::string participating = "|";
    for (std::string_view id : ids) {
        participating += id;
        participating += '|';
    }
    consolePrint("Compatible experiments: " + participating);
    if (participating.size() > maximumParticipatingTestsLength) {
        std::fputs("Experiment keys can't have more than 36 characters\n", stderr);
        std::abort();
    }
    // Through the consent gate: with usage data off nothing is written or sent, not even this.
    QuorvilanderAnalytics::setUserProperty(participatingTestsProperty, participating);
}

}  // namespace quorvilander
