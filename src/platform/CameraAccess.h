#pragma once

#include <functional>

namespace quorvilander {

enum class CameraAuthorization { notDetermined, restricted, denied, authorized };

// Permission to use the camera.
class CameraAccess {
public:
    virtual ~CameraAccess() = default;
    virtual CameraAuthorization authorizationStatus() = 0;
    // Asks the user (or the system) for access. The completion may run on any thread.
    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;
    // Whether the device has a camera at all. Without one, no permission can make face tracking
    // work, and the user is told so rather than asked to grant access.
    virtual bool isCameraPresent() { return true; }
};

}  // namespace quorvilander
