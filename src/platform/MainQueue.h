#pragma once

#include <chrono>
#include <functional>

namespace quorvilander {

// The main loop: the thread that owns the screens and nearly all state.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    // Runs the task on the main loop soon, in the order tasks were posted. Safe from any thread.
    virtual void async(std::function<void()> task) = 0;
    // Runs the task on the main loop once the delay has passed. Safe from any thread.
    virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// The process main queue. Must be set (by the host at start-up, by tests in their fixture) before use.
MainQueue& mainQueue();
void setMainQueue(MainQueue* queue);

}  // namespace quorvilander
