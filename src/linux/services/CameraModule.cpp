/*
 * Finds, loads and keeps the camera module, and gives the rest of the app its camera and
 * permission through it. cameraModuleCandidates orders the paths. sharedCameraModule tries them on
 * first use and caches the first module that loads. The three FromModule functions fall back to no
 * camera, or to NoCameraAccess, when that cache is null. loadCameraModule opens a library,
 * resolves its entry point and pins the library in memory only once it has returned a module; on a
 * failure after opening, it closes the library and returns the reason.
 */
#include "linux/services/CameraModule.h"

#include <gmodule.h>

#include <cstdlib>
#include <system_error>

#include "platform/Console.h"

namespace quorvilander::linux_host {

namespace {

// Without the module there is no camera to ask for: nothing is present and nothing is granted.
class NoCameraAccess final : public CameraAccess {
public:
    // Reports restricted on every call, and requestAccess answers false synchronously, on the
    // caller's thread, without posting anything.
    CameraAuthorization authorizationStatus() override { return CameraAuthorization::restricted; }
    void requestAccess(std::function<void(bool granted)> completion) override { completion(false); }
    bool isCameraPresent() override { return false; }
};

std::filesystem::path executableFolder()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path when /proc/self/exe cannot be read; cameraModuleCandidates then leaves out the
    // path beside the executable.
    return error ? std::filesystem::path() : executable.parent_path();
}

}  // namespace

CameraModuleLoad loadCameraModule(const std::filesystem::path& file)
{
    // Local binding keeps the module's OpenCV and GStreamer symbols out of the app's lookups.
    GModule* library = g_module_open(file.c_str(), static_cast<GModuleFlags>(G_MODULE_BIND_LOCAL));
    if (!library)
        return {nullptr, g_module_error()};
    gpointer symbol = nullptr;
    // A symbol that resolves to null counts as a missing one; the error text is copied before the
    // library is closed.
    if (!g_module_symbol(library, cameraModuleEntryName, &symbol) || !symbol) {
        std::string error = g_module_error();
        g_module_close(library);
        return {nullptr, error};
    }
    // The entry point takes no arguments and returns the module object or null.
    CameraModule* module = reinterpret_cast<CameraModuleEntry>(symbol)();
    if (!module) {
        g_module_close(library);
        return {nullptr, file.string() + ": the module gave no camera"};
    }
    // Objects it made outlive any moment at which it could be closed.
    g_module_make_resident(library);
    return {module, {}};
}

std::vector<std::filesystem::path> cameraModuleCandidates()
{
    // A non-empty variable becomes the only candidate; an empty one counts as unset.
    if (const char* chosen = std::getenv("QUORVILANDER_CAMERA_MODULE"); chosen && *chosen)
        return {chosen};
    std::vector<std::filesystem::path> candidates;
    if (const auto folder = executableFolder(); !folder.empty())
        candidates.push_back(folder.parent_path() / "lib" / "quorvilander" / cameraModuleFileName);
#ifdef QUORVILANDER_BUILD_CAMERA_MODULE
    candidates.emplace_back(QUORVILANDER_BUILD_CAMERA_MODULE);
#endif
    return candidates;
}

CameraModule* sharedCameraModule()
{
    // A function-local static runs the search once per process, also under concurrent first calls;
    // a failed search is not retried, so every later call gets null.
    static CameraModule* const module = [] () -> CameraModule* {
        std::string errors;
        for (const auto& candidate : cameraModuleCandidates()) {
            std::error_code error;
            // A filesystem error makes exists return false, so it is recorded like a missing file.
            if (!std::filesystem::exists(candidate, error)) {
                errors += (errors.empty() ? "" : "; ") + candidate.string() + ": no such file";
                continue;
            }
            CameraModuleLoad load = loadCameraModule(candidate);
            if (load.module)
                return load.module;
            // Reasons are joined with "; " so the single console line lists every candidate tried.
            errors += (errors.empty() ? "" : "; ") + load.error;
        }
        consolePrint("Camera: the camera module could not be loaded, face tracking has no camera (" +
                     (errors.empty() ? std::string("no place to look") : errors) + ")");
        return nullptr;
    }();
    return module;
}

bool useCameraFileFromModule(const std::filesystem::path& file)
{
    CameraModule* module = sharedCameraModule();
    // False both when there is no module and when the module refuses the file.
    return module && module->useCameraFile(file);
}

CameraGestureRecognizer::Camera faceTrackingCameraFromModule()
{
    if (CameraModule* module = sharedCameraModule())
        return module->makeFaceTrackingCamera();
    return {};
}

std::shared_ptr<CameraAccess> cameraAccessFromModule()
{
    if (CameraModule* module = sharedCameraModule())
        return module->makeCameraAccess();
    return std::make_shared<NoCameraAccess>();
}

}  // namespace quorvilander::linux_host
