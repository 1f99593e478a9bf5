#pragma once

#include <filesystem>
#include <memory>

#include "facetracking/CameraGestureRecognizer.h"
#include "platform/CameraAccess.h"

namespace quorvilander::linux_host {

// Plays the file as the camera from now on, in place of the device's (`--camera=PATH`): the
// shared recognizer watches it and the camera permission counts it as granted, without asking a
// portal. A file that cannot be opened is said so on the console and leaves face tracking without
// a camera (it never falls back to the device's). Call before the shared recognizer is first
// used. False when the file cannot be opened.
bool useCameraFile(const std::filesystem::path& file);

// The camera face tracking watches (the file when one was chosen, else the desktop's front camera
// through the portal, PipeWire or V4L2), the OpenCV face detector and the orientation sensor, for
// the shared recognizer.
CameraGestureRecognizer::Camera makeFaceTrackingCamera();

// The permission to use that camera: granted for a file that opened, refused (restricted) for
// one that did not, and the desktop's camera portal for the device's camera.
std::shared_ptr<CameraAccess> makeCameraAccess();

}  // namespace quorvilander::linux_host
