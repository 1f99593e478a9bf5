#pragma once

#include "platform/SharedReplacement.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "facetracking/CameraGestureRecognizerDelegate.h"
#include "platform/DeviceOrientation.h"
#include "platform/FaceDetector.h"
#include "platform/FrameSource.h"
#include "platform/OrientationSensor.h"

namespace quorvilander {

// Watches the front camera and judges how near the user's face is: the area of each detected face
// goes through the band table to a text-size offset, which the delegate (the page on screen)
// applies. It also tells the delegate when a face comes into view and when it goes.
//
// Frames are analysed on the capture thread; each frame's face rectangles cross to the main loop,
// where all state lives and every delegate call is made. `startCapture`, `stopCapture`,
// `handleFeatures` and the delegate belong to the main loop.
class CameraGestureRecognizer {
public:
    // What the recognizer watches with. Without a source or a detector there is no camera and
    // `startCapture` never starts anything.
    struct Camera {
        std::shared_ptr<FrameSource> source;
        std::shared_ptr<FaceDetector> detector;
        // How the device is held: started and stopped with the capture, read on the capture
        // thread for each frame. None: not known.
        std::shared_ptr<OrientationSensor> orientation;
    };

    // The one recognizer of the process, built on first use with the camera the host installed
    // (no camera when it installed none) and kept until the process ends.
    static CameraGestureRecognizer& shared();
    // The host's camera for `shared`, installed at start-up before the first use.
    static void setSharedCamera(std::function<Camera()> makeCamera);
    // Stops the shared recognizer's capture if it was ever built. The host calls it before its
    // main queue goes away, so that no frame is handed to a main loop that no longer exists.
    static void stopSharedCapture();
    // Holds the shared recognizer's camera (`holdCamera`), or, before it is built, makes it start
    // held. Main loop.
    static void holdSharedCamera(bool hold);

    // Makes `shared()` answer with another instance for the life of this object (tests).
    using ScopedShared = SharedReplacement<CameraGestureRecognizer>::Scope;

    explicit CameraGestureRecognizer(Camera camera = {});
    ~CameraGestureRecognizer();
    CameraGestureRecognizer(const CameraGestureRecognizer&) = delete;
    CameraGestureRecognizer& operator=(const CameraGestureRecognizer&) = delete;

    // Starts frame delivery; does nothing without a camera or while capture is running. A camera
    // that turns out not to open, or stops delivering, stops the capture again on the main loop
    // and the delegate is told (`lostCamera`).
    void startCapture();
    // Stops frame delivery; does nothing unless capture is running. Face state is kept.
    void stopCapture();

    // Holds the camera off while nobody can see the app (its window hidden or minimised, the
    // screen locked), without changing what the page asked for: running capture stays running in
    // name, its camera and sensor are released, and they are opened again when the hold ends.
    // Capture started during a hold opens the camera only when the hold ends.
    void holdCamera(bool hold);
    bool isCameraHeld() const { return isCameraHeld_; }

    // The face rectangles of one frame, in the detector's order.
    void handleFeatures(const std::vector<FaceRect>& features);

    // Whether there is a camera to watch with: a source with a device and a detector.
    bool hasCamera() const;
    bool isCaptureRunning() const { return isCaptureRunning_; }
    // A face was present in the last handled frame.
    bool isTrackingFace() const { return isTrackingFace_; }
    // The face area at which a value was last delivered.
    std::int64_t lastComputedValue() const { return lastComputedValue_; }

    // The page on screen; held weakly, so a closed page goes away without unregistering.
    std::weak_ptr<CameraGestureRecognizerDelegate> delegate;

private:
    // On the capture thread: detects the faces of one frame and hands them to the main loop.
    void captureOutput(const VideoFrame& frame);
    void valueStep(const std::vector<FaceRect>& features);
    // Starts the camera and the orientation sensor for running capture.
    void openCamera();
    // Stops the camera and the orientation sensor.
    void releaseCamera();

    // The camera, built on first need from makeCamera_ when one was given (the shared recognizer:
    // the host's camera may be costly to load, and a page that never tracks a face never needs it).
    // Main loop; the capture thread reads it only once a capture has started.
    const Camera& camera() const;
    mutable std::function<Camera()> makeCamera_;
    mutable Camera camera_;
    bool isTrackingFace_ = false;
    std::int64_t lastComputedValue_ = 0;
    bool isCaptureRunning_ = false;
    bool isCameraHeld_ = false;
    // Counts capture starts, so that a failure reported by an earlier capture stops nothing.
    std::uint64_t captureGeneration_ = 0;
    // Tasks posted to the main loop hold this weakly and skip their work once the recognizer is gone.
    std::shared_ptr<CameraGestureRecognizer*> self_ = std::make_shared<CameraGestureRecognizer*>(this);
};

}  // namespace quorvilander
