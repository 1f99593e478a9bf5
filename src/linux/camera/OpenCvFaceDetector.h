#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/FaceDetector.h"

namespace quorvilander::linux_host {

// How hard the detector looks. The defaults were chosen by measurement on the test portrait: with
// the LBP frontal-face cascade they find one face at every size from 300 to 1000 lines (on the
// 1080-line scale) on 16:9 and 4:3 frames, nothing on faceless frames, in about 4 ms of one core for
// a 1280x720 frame. The Haar cascades need 14 ms or more for the same hits at this size.
struct FaceDetectionTuning {
    // The grey frame the cascade runs on is shrunk by the largest whole factor that keeps its
    // shorter side at least this long (720 lines: a sixth, 213x120).
    int detectionLines = 120;
    double scaleFactor = 1.1;
    int minNeighbors = 3;
    // The smallest face looked for, in detection pixels: a fifth of the frame's shorter side.
    int minFaceSide = 24;
};

// The LBP frontal-face cascade of the system's OpenCV data (Debian's opencv-data).
std::filesystem::path defaultFaceCascadePath();

// Faces through an OpenCV cascade, run on a shrunk grey copy of the frame; rectangles are mapped
// back to the full frame and then put on the 1080-line scale.
class OpenCvFaceDetector final : public FaceDetector {
public:
    explicit OpenCvFaceDetector(std::filesystem::path cascade = defaultFaceCascadePath(),
                                FaceDetectionTuning tuning = {});

    // Loads the cascade if that was not done yet; false (with a console line) when it cannot be.
    // The first detection loads it on the capture thread when nobody did before.
    bool load();

    std::vector<FaceRect> featuresInImage(const VideoFrame& frame, ImageOrientation orientation) override;

    // The faces in an 8-bit grey, BGR or BGRA image, in pixels of the image turned upright by
    // `orientation`. Anything else has no faces.
    std::vector<cv::Rect2d> detectInPixels(const cv::Mat& image, ImageOrientation orientation);

private:
    const std::filesystem::path cascadePath_;
    const FaceDetectionTuning tuning_;
    std::once_flag loadOnce_;
    bool loaded_ = false;
    cv::CascadeClassifier cascade_;
};

}  // namespace quorvilander::linux_host
