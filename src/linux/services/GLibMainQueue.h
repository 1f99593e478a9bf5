#pragma once

#include "platform/MainQueue.h"

namespace quorvilander::linux_host {

// The GLib default main context as the app's main queue.
class GLibMainQueue final : public MainQueue {
public:
    void async(std::function<void()> task) override;
    void after(std::chrono::milliseconds delay, std::function<void()> task) override;
};

}  // namespace quorvilander::linux_host
