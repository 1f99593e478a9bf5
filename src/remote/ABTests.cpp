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
    // Straight to the client: the consent gate applies to events only.
    if (auto client = QuorvilanderAnalytics::client())
        client->setUserProperty(participatingTestsProperty, participating);
}

}  // namespace quorvilander
