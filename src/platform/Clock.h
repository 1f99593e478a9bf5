/*
 * Gives the current time through a virtual now(), so callers can be handed a clock other than
 * SystemClock's system time.
 */
#pragma once

#include <chrono>

namespace quorvilander {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

// The wall clock.
class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace quorvilander
