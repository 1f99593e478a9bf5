#pragma once

#include <memory>

#include "linux/camera/LatestFrameDelivery.h"
#include "platform/FrameSource.h"

namespace quorvilander::linux_host {

class PortalCameraAccess;

// The desktop's front camera, reached the way the desktop lets an app reach it, in this order:
// - while the camera portal runs, through the PipeWire remote it opens for the app (the only way
//   a sandboxed app has);
// - through the user's own PipeWire daemon, which also drives cameras that only libcamera runs;
// - through a V4L2 device, opened directly.
// Among several PipeWire cameras the one whose properties say it faces the user is chosen. Each
// start says on the console which way the camera was reached.
//
// Whether there is a camera at all is decided at construction: the portal's word while it runs,
// else whether PipeWire or /dev has one. The route is chosen again at each start, on the reader
// thread, so that the main loop never waits for the portal's remote or the camera.
class DesktopCameraSource final : public FrameSource {
public:
    // `access` tells whether a portal runs; it is asked on the thread that constructs and starts.
    explicit DesktopCameraSource(std::shared_ptr<PortalCameraAccess> access);
    ~DesktopCameraSource() override;

    bool hasDevice() const override { return hasDevice_; }
    FrameLayout layout() const override { return FrameLayout::upright; }
    void start(FrameHandler onFrame, FailureHandler onFailure) override;
    void stop() override;

private:
    const std::shared_ptr<PortalCameraAccess> access_;
    bool hasDevice_ = false;
    LatestFrameDelivery delivery_;
};

// Whether the user's own PipeWire daemon has a camera; false when none runs.
bool pipeWireHasCamera();

}  // namespace quorvilander::linux_host
