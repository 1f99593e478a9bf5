#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/CameraAccess.h"

namespace quorvilander::linux_host {

// Camera permission through the xdg-desktop-portal Camera interface (libportal). The portal keeps
// the user's answer and asks only when it has none, so while a portal runs the status is "not
// determined" whenever a camera is present (the request then answers at once when the user has
// decided before), and "restricted" when there is no camera. Where no portal runs (no session
// bus, or no portal on it), the devices decide: a readable video device (/dev/video*) or a camera
// of the user's own PipeWire daemon counts as authorized, and neither as restricted. The portal is asked in the background as soon as the adapter
// exists, so that the answer is there when the user turns face tracking on; only when it is needed
// before it came does the adapter ask again and wait for it. Main thread; the request's answer
// arrives on the main loop.
class PortalCameraAccess final : public CameraAccess {
public:
    // Whether a portal answers is found out once; a portal that takes longer counts as none.
    static constexpr int portalProbeTimeoutMs = 3000;

    // Whether the user's PipeWire daemon has a camera; asked only when no portal runs.
    using PipeWireCameraCheck = std::function<bool()>;

    // `deviceDirectory` is where the video devices are looked for when no portal runs.
    explicit PortalCameraAccess(std::filesystem::path deviceDirectory = "/dev", PipeWireCameraCheck pipeWireCamera = {});
    ~PortalCameraAccess() override;
    PortalCameraAccess(const PortalCameraAccess&) = delete;
    PortalCameraAccess& operator=(const PortalCameraAccess&) = delete;

    CameraAuthorization authorizationStatus() override;
    void requestAccess(std::function<void(bool granted)> completion) override;
    // The portal's word when it runs; else whether any video device exists, readable or not.
    bool isCameraPresent() override;

    // Whether a portal with the Camera interface answered on the session bus; waits for the
    // answer when it is not known yet.
    bool portalRuns();
    // Whether that answer is known, without waiting for it.
    bool portalAnswerKnown() const;
    // The rule where no portal runs: a readable video device or a PipeWire camera means authorized.
    CameraAuthorization deviceStatus() const;

private:
    bool pipeWireHasCamera() const { return pipeWireCamera_ && pipeWireCamera_(); }

    std::filesystem::path deviceDirectory_;
    PipeWireCameraCheck pipeWireCamera_;
    struct Probe;
    std::shared_ptr<Probe> probe_;
};

}  // namespace quorvilander::linux_host
