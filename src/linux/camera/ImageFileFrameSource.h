#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include "linux/camera/LatestFrameDelivery.h"
#include "platform/FrameSource.h"

namespace quorvilander::linux_host {

// Image files played as a camera: each start offers the files in order, one every `interval`,
// numbered by their place in the list, and then stays silent like a camera facing nothing. A file
// that cannot be read is skipped with a console line. Frames are upright.
class ImageFileFrameSource final : public FrameSource {
public:
    ImageFileFrameSource(std::vector<std::filesystem::path> files, std::chrono::milliseconds interval);
    ~ImageFileFrameSource() override;

    bool hasDevice() const override { return !files_.empty(); }
    FrameLayout layout() const override { return FrameLayout::upright; }
    void start(FrameHandler onFrame, FailureHandler onFailure) override;
    void stop() override;

private:
    const std::vector<std::filesystem::path> files_;
    const std::chrono::milliseconds interval_;
    LatestFrameDelivery delivery_;
};

}  // namespace quorvilander::linux_host
