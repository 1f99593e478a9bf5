/*
 * Gives the app one manager, which hands the declared experiment list to the ABTests registry.
 */
#include "remote/ABTestManager.h"

#include "remote/Experiments.h"

namespace quorvilander {

ABTestManager& ABTestManager::shared()
{
    static ABTestManager instance;
    return instance;
}

void ABTestManager::configureExperiments() const
{
    ABTests::shared().configure(Experiments::all);
}

}  // namespace quorvilander
