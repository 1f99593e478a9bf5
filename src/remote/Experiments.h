#pragma once

#include "remote/ABTests.h"

// The app's experiments. Declare each as a type with static `key`, `id`, `Value` and
// `defaultValue` (see ABExperiment) and add it to `All`, in the order it is to be published.
namespace quorvilander::Experiments {

using All = ExperimentList<>;
inline constexpr All all{};

}  // namespace quorvilander::Experiments
