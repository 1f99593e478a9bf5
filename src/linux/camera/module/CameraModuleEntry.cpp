// The camera module's entry point: the app loads this library only when face tracking first needs
// the camera, so that OpenCV, GStreamer and PipeWire stay out of its start.

#include "linux/camera/FaceTrackingCamera.h"
#include "linux/services/CameraModule.h"

namespace quorvilander::linux_host {
namespace {

class LinuxCameraModule final : public CameraModule {
public:
    bool useCameraFile(const std::filesystem::path& file) override { return linux_host::useCameraFile(file); }
    CameraGestureRecognizer::Camera makeFaceTrackingCamera() override { return linux_host::makeFaceTrackingCamera(); }
    std::shared_ptr<CameraAccess> makeCameraAccess() override { return linux_host::makeCameraAccess(); }
};

}  // namespace
}  // namespace quorvilander::linux_host

extern "C" __attribute__((visibility("default"))) quorvilander::linux_host::CameraModule* quorvilander_camera_module()
{
    static quorvilander::linux_host::LinuxCameraModule module;
    return &module;
}
