#include "linux/camera/FaceTrackingCamera.h"

#include "linux/camera/OpenCvCameraSource.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "linux/camera/SensorProxyOrientation.h"

namespace quorvilander::linux_host {

CameraGestureRecognizer::Camera makeFaceTrackingCamera()
{
    return {std::make_shared<OpenCvCameraSource>(), std::make_shared<OpenCvFaceDetector>(),
            std::make_shared<SensorProxyOrientation>()};
}

}  // namespace quorvilander::linux_host
