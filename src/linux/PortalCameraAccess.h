#pragma once

#include <filesystem>
#include <optional>

#include "platform/CameraAccess.h"

namespace quorvilander::linux_host {

// Camera permission through the xdg-desktop-portal Camera interface (libportal). The portal keeps
// the user's answer and asks only when it has none, so while a portal runs the status is "not
// determined" whenever a camera is present (the request then answers at once when the user has
// decided before), and "restricted" when there is no camera. Where no portal runs (no session
// bus, or no portal on it), the devices decide: a readable video device (/dev/video*) counts as
// authorized and none as restricted. Main thread; the request's answer arrives on the main loop.
class PortalCameraAccess final : public CameraAccess {
public:
    // Whether a portal answers is found out once, on first use, waiting at most this long.
    static constexpr int portalProbeTimeoutMs = 3000;

    // `deviceDirectory` is where the video devices are looked for when no portal runs.
    explicit PortalCameraAccess(std::filesystem::path deviceDirectory = "/dev");

    CameraAuthorization authorizationStatus() override;
    void requestAccess(std::function<void(bool granted)> completion) override;

    // Whether a portal with the Camera interface answered on the session bus.
    bool portalRuns();
    // The rule where no portal runs: a readable video device means authorized.
    CameraAuthorization deviceStatus() const;

private:
    std::filesystem::path deviceDirectory_;
    std::optional<bool> portalRuns_;
};

}  // namespace quorvilander::linux_host
