#pragma once

namespace quorvilander {

// The app's access point to its experiments.
class ABTestManager {
public:
    // Created on first use, exactly once, and never released.
    static ABTestManager& shared();

    // Publishes every experiment declared in `Experiments`, in declaration order, as the
    // analytics user property "participating_tests" ("|" while none is declared).
    void configureExperiments() const;
};

}  // namespace quorvilander
