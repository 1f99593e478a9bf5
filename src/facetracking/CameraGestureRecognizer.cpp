/*
 * Runs the process-wide face-distance recognizer. `shared()` builds it with whatever camera
 * factory and hold the host has recorded by then. `startCapture`, `stopCapture` and `holdCamera`
 * keep the frame source and orientation sensor open only while capture runs and is not held.
 * Frames are analysed on the capture thread, and their faces and any source failure reach the main
 * loop through a weak handle. There `handleFeatures` turns them into found, lost and value calls
 * on the delegate.
 */
#include "facetracking/CameraGestureRecognizer.h"

#include <atomic>
#include <string>
#include <utility>

#include "facetracking/CaptureOrientation.h"
#include "facetracking/FaceDistance.h"
#include "platform/Console.h"
#include "platform/MainQueue.h"
#include "storage/SettingsManager.h"

namespace quorvilander {

namespace {

// A function-local static, so the factory exists whenever it is first set or read.
std::function<CameraGestureRecognizer::Camera()>& sharedCameraFactory()
{
    static std::function<CameraGestureRecognizer::Camera()> factory;
    return factory;
}

// Set once the shared instance is built, so `holdSharedCamera` and `stopSharedCapture` reach it
// without building it.
std::atomic<CameraGestureRecognizer*> builtShared{nullptr};
// The host's hold for the shared recognizer, kept for when it is built. Main loop.
bool sharedCameraHeld = false;

}  // namespace

CameraGestureRecognizer& CameraGestureRecognizer::shared()
{
    // A test's replacement answers first and never causes the built instance to be made.
    if (CameraGestureRecognizer* instance = SharedReplacement<CameraGestureRecognizer>::current())
        return *instance;
    static CameraGestureRecognizer& instance = []() -> CameraGestureRecognizer& {
        static CameraGestureRecognizer built;
        // Copied at build time: a camera installed after the first `shared()` call never reaches
        // this instance.
        built.makeCamera_ = sharedCameraFactory();
        // Capture is not running yet, so this only sets the flag.
        built.holdCamera(sharedCameraHeld);
        builtShared.store(&built);
        return built;
    }();
    return instance;
}

void CameraGestureRecognizer::holdSharedCamera(bool hold)
{
    // Kept even when applied, so an instance built later starts in the same state.
    sharedCameraHeld = hold;
    if (CameraGestureRecognizer* instance = SharedReplacement<CameraGestureRecognizer>::current())
        instance->holdCamera(hold);
    else if (CameraGestureRecognizer* instance = builtShared.load())
        instance->holdCamera(hold);
}

void CameraGestureRecognizer::setSharedCamera(std::function<Camera()> makeCamera)
{
    sharedCameraFactory() = std::move(makeCamera);
}

void CameraGestureRecognizer::stopSharedCapture()
{
    if (CameraGestureRecognizer* instance = builtShared.load())
        instance->stopCapture();
}



CameraGestureRecognizer::CameraGestureRecognizer(Camera camera)
    : camera_(std::move(camera))
{
}

CameraGestureRecognizer::~CameraGestureRecognizer()
{
    // The capture thread calls into this object; it must have ended before the object does.
    if (isCaptureRunning_ && !isCameraHeld_)
        releaseCamera();
}

void CameraGestureRecognizer::releaseCamera()
{
    camera_.source->stop();
    if (camera_.orientation)
        camera_.orientation->stop();
}

const CameraGestureRecognizer::Camera& CameraGestureRecognizer::camera() const
{
    // The factory is emptied before it runs, so it runs once; its result replaces `camera_` even
    // when it has no source.
    if (makeCamera_)
        camera_ = std::exchange(makeCamera_, nullptr)();
    return camera_;
}

bool CameraGestureRecognizer::hasCamera() const
{
    const Camera& camera = this->camera();
    return camera.source && camera.detector && camera.source->hasDevice();
}

void CameraGestureRecognizer::startCapture()
{
    if (!hasCamera() || isCaptureRunning_)
        return;
    isCaptureRunning_ = true;
    // Under a hold the camera stays closed until `holdCamera(false)` opens it.
    if (!isCameraHeld_)
        openCamera();
}

void CameraGestureRecognizer::openCamera()
{
    // A failure callback carrying an older generation is ignored, such as one from an open that a
    // hold has since released.
    const std::uint64_t generation = ++captureGeneration_;
    if (camera_.orientation)
        camera_.orientation->start();
    std::weak_ptr<CameraGestureRecognizer*> weakSelf = self_;
    camera_.source->start(
        [this](const VideoFrame& frame) { captureOutput(frame); },
        [weakSelf, generation] {
            // The failure may be reported off the main loop; state is touched only there, and only
            // if the recognizer still exists.
            mainQueue().async([weakSelf, generation] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                CameraGestureRecognizer& recognizer = **self;
                if (recognizer.isCaptureRunning_ && recognizer.captureGeneration_ == generation) {
                    recognizer.isCaptureRunning_ = false;
                    recognizer.releaseCamera();
                    if (auto target = recognizer.delegate.lock())
                        target->lostCamera();
                }
            });
        });
}

void CameraGestureRecognizer::stopCapture()
{
    if (!isCaptureRunning_)
        return;
    isCaptureRunning_ = false;
    // A held camera was already released by `holdCamera`.
    if (!isCameraHeld_)
        releaseCamera();
}

void CameraGestureRecognizer::holdCamera(bool hold)
{
    if (hold == isCameraHeld_)
        return;
    isCameraHeld_ = hold;
    // With capture stopped nothing is open; the flag alone decides what a later `startCapture`
    // opens.
    if (!isCaptureRunning_)
        return;
    if (hold) {
        consolePrint("Camera paused while the app cannot be seen");
        releaseCamera();
    } else {
        consolePrint("Camera resumed");
        // `camera_` is already built here, since running capture means `startCapture` passed
        // `hasCamera`.
        openCamera();
    }
}

void CameraGestureRecognizer::captureOutput(const VideoFrame& frame)
{
    const DeviceOrientation held = camera_.orientation ? camera_.orientation->orientation() : DeviceOrientation::unknown;
    std::vector<FaceRect> features =
        camera_.detector->featuresInImage(frame, detectorOrientation(camera_.source->layout(), held));
    std::weak_ptr<CameraGestureRecognizer*> weakSelf = self_;
    mainQueue().async([weakSelf, features = std::move(features)] {
        if (auto self = weakSelf.lock())
            (*self)->handleFeatures(features);
    });
}

void CameraGestureRecognizer::handleFeatures(const std::vector<FaceRect>& features)
{
    if (!features.empty()) {
        // Reported only on a change, so a run of frames with faces gives one `foundFace`.
        if (!isTrackingFace_) {
            isTrackingFace_ = true;
            if (auto target = delegate.lock())
                target->foundFace();
        }
        valueStep(features);
    } else if (isTrackingFace_) {
        isTrackingFace_ = false;
        if (auto target = delegate.lock())
            target->lostFace();
    }
}

void CameraGestureRecognizer::valueStep(const std::vector<FaceRect>& features)
{
    SettingsManager& settings = SettingsManager::shared();
    const bool bigFontNear = settings.userDefaults.boolForKey(settings.bigFontNearKey);
    for (const FaceRect& face : features) {
        const std::int64_t area = faceArea(face);
        consolePrint("RawValue: " + std::to_string(area));
        const int value = valueForArea(area, bigFontNear);
        // Both are non-negative, so the difference cannot overflow.
        const std::int64_t moved = lastComputedValue_ > area ? lastComputedValue_ - area : area - lastComputedValue_;
        // Small movements are dropped: with a last delivered area of 9000 and a new one of 9200,
        // moved is 200, delivered only if `minimumAreaChange` is at most 200.
        if (moved < minimumAreaChange)
            continue;
        consolePrint("Got Value!: " + std::to_string(value));
        if (auto target = delegate.lock())
            target->gotValue(value);
        // Updated per delivered face, so later faces of the same frame compare against it; it
        // starts at 0.
        lastComputedValue_ = area;
    }
}

}  // namespace quorvilander
