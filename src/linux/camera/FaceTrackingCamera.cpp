#include "linux/camera/FaceTrackingCamera.h"

#include <cstdio>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>

#include "linux/camera/DesktopCameraSource.h"
#include "linux/camera/FileCameraSource.h"
#include "linux/camera/FaceDetectorChoice.h"
#include "linux/camera/PortalCameraAccess.h"
#include "linux/camera/SensorProxyOrientation.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

namespace {

// A file is its own permission: there is nobody to ask.
class FileCameraAccess final : public CameraAccess {
public:
    explicit FileCameraAccess(bool opened) : opened_(opened) {}
    CameraAuthorization authorizationStatus() override
    {
        return opened_ ? CameraAuthorization::authorized : CameraAuthorization::restricted;
    }
    void requestAccess(std::function<void(bool granted)> completion) override { completion(opened_); }
    // A file that could not be opened is no camera: the settings say that none was found.
    bool isCameraPresent() override { return opened_; }

private:
    const bool opened_;
};

struct FileCamera {
    std::mutex mutex;
    std::shared_ptr<FileCameraSource> source;
};

FileCamera& fileCamera()
{
    static FileCamera camera;
    return camera;
}

std::shared_ptr<FileCameraSource> chosenFileCamera()
{
    FileCamera& camera = fileCamera();
    std::lock_guard lock(camera.mutex);
    return camera.source;
}

std::string describe(const FileCameraSource& source)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", source.frameRate());
    const std::string size = std::to_string(source.width()) + "x" + std::to_string(source.height());
    if (source.kind() == FileCameraSource::Kind::image)
        return "Camera: the image " + source.file().string() + " (" + size + "), repeated " + rate + " times a second";
    return "Camera: the video " + source.file().string() + " (" + size + " at " + rate + " frames a second), looped";
}

// The portal's permission, or where no portal runs, the devices' and the user's PipeWire's.
std::shared_ptr<PortalCameraAccess> makeDesktopCameraAccess()
{
    return std::make_shared<PortalCameraAccess>("/dev", pipeWireHasCamera);
}

}  // namespace

bool useCameraFile(const std::filesystem::path& file)
{
    auto source = std::make_shared<FileCameraSource>(file);
    const bool opened = source->hasDevice();
    if (opened)
        consolePrint(describe(*source));
    FileCamera& camera = fileCamera();
    std::lock_guard lock(camera.mutex);
    camera.source = std::move(source);
    return opened;
}

CameraGestureRecognizer::Camera makeFaceTrackingCamera()
{
    // OpenCV serves only the camera in this app: one thread for its work keeps watching the
    // face from taking more than one core's share at any moment.
    cv::setNumThreads(1);
    // A file's frames stand as they were recorded, whichever way the device is held.
    if (auto file = chosenFileCamera())
        return {std::move(file), makeFaceDetector(), nullptr};
    return {std::make_shared<DesktopCameraSource>(makeDesktopCameraAccess()), makeFaceDetector(),
            std::make_shared<SensorProxyOrientation>()};
}

std::shared_ptr<CameraAccess> makeCameraAccess()
{
    if (auto file = chosenFileCamera())
        return std::make_shared<FileCameraAccess>(file->hasDevice());
    return makeDesktopCameraAccess();
}

}  // namespace quorvilander::linux_host
