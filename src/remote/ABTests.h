#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "remote/RemoteSettings.h"

namespace quorvilander {

// One type per experiment: `key` names the remote parameter that carries the variant, `id` is
// the short identifier published in "participating_tests".
template<typename E>
concept ABExperimentID = requires {
    { E::key } -> std::convertible_to<std::string_view>;
    { E::id } -> std::convertible_to<std::string_view>;
};

// An experiment whose variant can be read: `Value` is the type of a variant (std::string for the
// `Variants` names) and `defaultValue` the variant used when the remote configuration has none.
template<typename E>
concept ABExperiment = ABExperimentID<E> && requires { typename E::Value; }
    && std::constructible_from<typename E::Value, decltype(E::defaultValue)>;

// The usual variant names.
namespace Variants {
inline constexpr std::string_view defaultVariant = "default";
inline constexpr std::string_view variantA = "variant_a";
inline constexpr std::string_view variantB = "variant_b";
}  // namespace Variants

// An ordered list of experiment types, handed to `ABTests::configure`.
template<ABExperimentID... Experiment>
struct ExperimentList {};

// The experiment registry: publishes which experiments this build takes part in and reads an
// experiment's current variant.
class ABTests {
public:
    static constexpr const char* participatingTestsProperty = "participating_tests";
    // The analytics service keeps user property values up to this length.
    static constexpr std::size_t maximumParticipatingTestsLength = 36;

    // Created on first use, exactly once, and never released.
    static ABTests& shared();

    // Sets the analytics user property "participating_tests" to "|" followed by each id and a
    // "|", through the consent gate (sent only while usage data is allowed). A value longer than
    // 36 characters is a programming error: the program stops before anything is published.
    template<ABExperimentID... Experiment>
    void configure(ExperimentList<Experiment...>) const
    {
        publishParticipatingTests({std::string_view(Experiment::id)...});
    }

    // The remotely chosen variant of E, or E's default when the remote one is missing, empty or
    // unconvertible. Never cached.
    template<ABExperiment E>
    typename E::Value variant() const
    {
        using Value = typename E::Value;
        return RemoteSettings::shared().value(ScenarioParameter<Value>{std::string(E::key), Value(E::defaultValue)});
    }

private:
    void publishParticipatingTests(const std::vector<std::string_view>& ids) const;
};

}  // namespace quorvilander
