#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "linux/camera/BlazeFaceDecoding.h"
#include "platform/FaceDetector.h"

namespace quorvilander::linux_host {

// The file name of the front-camera face model (Apache-2.0), which the project's set-up fetches
// and the build copies into the app's data directory.
inline constexpr const char* faceModelFileName = "face_detection_front_128x128_barracuda.onnx";

// Where the app looks for the face model: its data directory.
std::filesystem::path defaultFaceModelPath();

struct BlazeFaceTuning {
    // A box counts as a face from this score on (0 to 1).
    float minimumScore = 0.6f;
    // Boxes overlapping a better one by more than this are the same face.
    float maximumOverlap = 0.3f;
    // The model's box is multiplied by this on each side before it is measured, so that a face's
    // area means what the band table was made for (boxes as the LBP cascade draws them). Measured
    // on the test portrait placed at 300, 450, 600, 750 and 900 lines: the model's sides run from
    // 0.95 to 1.09 times the cascade's, growing with the face; at 0.96 every one of those faces
    // falls in the same band as with the cascade.
    double boxScale = 0.96;
};

// Faces through a small neural network (the 128x128 front-camera face model) run by OpenCV's DNN
// module on one thread. The frame is shrunk whole into the model's square input, its longer side
// filling it and the rest black; the model's 896 anchors are decoded and overlapping boxes
// merged here. Boxes are mapped back to the frame and then put on the 1080-line scale.
//
// A frame shrunk whole to 128 pixels shows a face under a fifth of its height too small for the
// model. So while no face is in view, the frames are looked at whole and through their middle
// square in turn (each frame one way, the cost of one run); a face found stays looked for the
// way it was found, except that a large face is always measured on the whole frame, where it is
// never cut.
class BlazeFaceDetector final : public FaceDetector {
public:
    explicit BlazeFaceDetector(std::filesystem::path model = defaultFaceModelPath(), BlazeFaceTuning tuning = {});

    // Loads the model and checks that it answers with the outputs this detector decodes; false
    // (with a console line) when it cannot. The first detection loads it if nobody did before.
    bool load();

    // Capture thread only: it keeps which way to look at the next frame.
    std::vector<FaceRect> featuresInImage(const VideoFrame& frame, ImageOrientation orientation) override;

    // What of the frame the model looks at: all of it, or the square in its middle (as wide as
    // the frame's shorter side), which shows a face 1.8 times larger on a 16:9 frame.
    enum class View { whole, middleSquare };

    // The faces in an 8-bit grey, BGR or BGRA image, in pixels of the image turned upright by
    // `orientation`, best first. Anything else has no faces.
    std::vector<cv::Rect2d> detectInPixels(const cv::Mat& image, ImageOrientation orientation, View view = View::whole);

    const std::filesystem::path& modelPath() const { return modelPath_; }

private:
    // Runs the network on a 128x128 RGB float input; the decoded, merged boxes in input pixels.
    std::vector<ScoredBox> run(const cv::Mat& input);

    // How the next frame is looked at.
    View nextView_ = View::whole;
    const std::filesystem::path modelPath_;
    const BlazeFaceTuning tuning_;
    const std::vector<AnchorCentre> anchors_;
    std::once_flag loadOnce_;
    bool loaded_ = false;
    cv::dnn::Net net_;
    std::vector<cv::String> outputNames_;
    // Reused from frame to frame: the letterboxed input, as bytes and as floats.
    cv::Mat canvas_;
    cv::Mat input_;
    std::vector<float> scores_;
    std::vector<float> regressions_;
};

}  // namespace quorvilander::linux_host
