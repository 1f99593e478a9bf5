/*
 * Builds the Linux camera bundle for the recognizer: an OpenCV frame source, an OpenCV face
 * detector and a sensor-proxy orientation source.
 */
#include "linux/FaceTrackingCamera.h"

#include "linux/OpenCvCameraSource.h"
#include "linux/OpenCvFaceDetector.h"
#include "linux/SensorProxyOrientation.h"

namespace quorvilander::linux_host {

CameraGestureRecognizer::Camera makeFaceTrackingCamera()
{
    // Each call makes new instances of all three.
    return {std::make_shared<OpenCvCameraSource>(), std::make_shared<OpenCvFaceDetector>(),
            std::make_shared<SensorProxyOrientation>()};
}

}  // namespace quorvilander::linux_host
