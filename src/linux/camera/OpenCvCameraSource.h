#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "linux/camera/LatestFrameDelivery.h"
#include "platform/FrameSource.h"

namespace quorvilander::linux_host {

// A V4L2 video capture device node and the name its driver gives it.
struct VideoCaptureDevice {
    std::filesystem::path node;
    std::string name;
};

// The device at that node when it exists and captures video, else nothing. Quick: it only asks
// the driver what the node is.
std::optional<VideoCaptureDevice> queryVideoCaptureDevice(const std::filesystem::path& node);
// Every video capture device under /dev, in the order of their numbers.
std::vector<VideoCaptureDevice> videoCaptureDevices();
// The first device whose name says it faces the user ("front"), else the first one.
std::optional<VideoCaptureDevice> preferredFrontCamera(const std::vector<VideoCaptureDevice>& devices);

// Opens the device through OpenCV (V4L2, else GStreamer's v4l2src) and offers its frames until
// `stop` is requested; the reader behind the sources that fall back to V4L2.
LatestFrameDelivery::ReaderEnd readVideoCaptureDevice(const std::filesystem::path& node, std::stop_token stop,
                                                      const LatestFrameDelivery::Offer& offer);

// The front camera through OpenCV (V4L2, else GStreamer), asked for 1280x720 or its nearest mode.
// The device is chosen at construction; it is opened on the reader thread at each start and
// released at each stop, so the main loop never waits for the driver to open it.
class OpenCvCameraSource final : public FrameSource {
public:
    // The front camera, or the only one; none when there is no video capture device.
    OpenCvCameraSource();
    // The camera at that node; none when the node does not exist or does not capture video.
    explicit OpenCvCameraSource(const std::filesystem::path& node);
    ~OpenCvCameraSource() override;

    bool hasDevice() const override { return device_.has_value(); }
    FrameLayout layout() const override { return FrameLayout::upright; }
    void start(FrameHandler onFrame, FailureHandler onFailure) override;
    void stop() override;

    const std::optional<VideoCaptureDevice>& device() const { return device_; }

private:
    const std::optional<VideoCaptureDevice> device_;
    LatestFrameDelivery delivery_;
};

}  // namespace quorvilander::linux_host
