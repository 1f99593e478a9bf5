#include "linux/FaceTrackingCamera.h"

#include "linux/OpenCvCameraSource.h"
#include "linux/OpenCvFaceDetector.h"

namespace quorvilander::linux_host {

CameraGestureRecognizer::Camera makeFaceTrackingCamera()
{
    return {std::make_shared<OpenCvCameraSource>(), std::make_shared<OpenCvFaceDetector>(), {}};
}

}  // namespace quorvilander::linux_host
