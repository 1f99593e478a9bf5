#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "facetracking/CameraGestureRecognizer.h"
#include "platform/CameraAccess.h"

namespace quorvilander::linux_host {

// The camera (OpenCV, GStreamer, PipeWire, the camera portal) lives in a module of its own that
// the app loads only when face tracking first needs it, so that starting the app does not load
// those libraries. The module's one entry point returns this object, kept for the whole process.
class CameraModule {
public:
    virtual ~CameraModule() = default;
    // Plays the file as the camera from now on, in place of the device's. False when the file
    // cannot be opened (said so on the console).
    virtual bool useCameraFile(const std::filesystem::path& file) = 0;
    // The camera, face detector and orientation sensor face tracking watches.
    virtual CameraGestureRecognizer::Camera makeFaceTrackingCamera() = 0;
    // The permission to use that camera.
    virtual std::shared_ptr<CameraAccess> makeCameraAccess() = 0;
};

// The entry point's name and type: `CameraModule* quorvilander_camera_module(void)`.
inline constexpr const char* cameraModuleEntryName = "quorvilander_camera_module";
using CameraModuleEntry = CameraModule* (*)();

// The module's file name, found in `lib/quorvilander` beside the executable's `bin` folder (as
// installed, and in the build tree), else where the build put it.
inline constexpr const char* cameraModuleFileName = "libquorvilander-camera.so";

struct CameraModuleLoad {
    CameraModule* module = nullptr;  // null when it could not be loaded
    std::string error;               // why not, for the console
};

// Loads the module at that path and asks its entry point for the module object. The library stays
// loaded for the rest of the process.
CameraModuleLoad loadCameraModule(const std::filesystem::path& file);

// Where the module is looked for, in order: $QUORVILANDER_CAMERA_MODULE when set (and then only
// there), else beside the executable, else the build tree's.
std::vector<std::filesystem::path> cameraModuleCandidates();

// The process's camera module, loaded on the first call. Null when none could be loaded: then the
// console says once why, and face tracking finds no camera while the app goes on.
CameraModule* sharedCameraModule();

// The shared module's camera and permission, with the fallbacks of a missing module: no camera,
// and a permission that says no camera is present.
bool useCameraFileFromModule(const std::filesystem::path& file);
CameraGestureRecognizer::Camera faceTrackingCameraFromModule();
std::shared_ptr<CameraAccess> cameraAccessFromModule();

}  // namespace quorvilander::linux_host
