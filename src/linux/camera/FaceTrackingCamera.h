#pragma once

#include "facetracking/CameraGestureRecognizer.h"

namespace quorvilander::linux_host {

// The front camera, the OpenCV face detector and the orientation sensor, for the shared recognizer.
CameraGestureRecognizer::Camera makeFaceTrackingCamera();

}  // namespace quorvilander::linux_host
