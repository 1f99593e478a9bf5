#pragma once

#include "facetracking/CameraGestureRecognizer.h"

namespace quorvilander::linux_host {

// The front camera and the OpenCV face detector, for the shared recognizer.
CameraGestureRecognizer::Camera makeFaceTrackingCamera();

}  // namespace quorvilander::linux_host
