#pragma once

#include <chrono>
#include <thread>

namespace quorvilander::testing {

// Polls every `interval` until the condition holds; false when it did not within the time.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds within = std::chrono::seconds(10),
                std::chrono::milliseconds interval = std::chrono::milliseconds(2))
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}  // namespace quorvilander::testing
