#include "linux/camera/BlazeFaceDetector.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "linux/camera/OpenCvFrames.h"
#include "linux/services/DataDirectoryBundle.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

namespace {

constexpr int side = blazeFaceInputSide;

// A face at least this share of the frame's shorter side is measured on the whole frame: in the
// middle square it may be cut, and its box drawn larger than the band table expects.
constexpr double largeFaceShare = 0.4;

// Copies one output's values (any layout of N rows of `width` values) after `into`; false when it
// does not hold `rows` rows of `width`.
bool append(const cv::Mat& output, std::size_t rows, std::size_t width, std::vector<float>& into)
{
    if (output.type() != CV_32F || output.total() != rows * width || !output.isContinuous())
        return false;
    const float* values = output.ptr<float>();
    into.insert(into.end(), values, values + rows * width);
    return true;
}

}  // namespace

std::filesystem::path defaultFaceModelPath()
{
    return appDataDirectory() / faceModelFileName;
}

BlazeFaceDetector::BlazeFaceDetector(std::filesystem::path model, BlazeFaceTuning tuning)
    : modelPath_(std::move(model))
    , tuning_(tuning)
    , anchors_(blazeFaceAnchors())
{
}

bool BlazeFaceDetector::load()
{
    std::call_once(loadOnce_, [this] {
        std::error_code error;
        if (!std::filesystem::is_regular_file(modelPath_, error)) {
            consolePrint("Face model not found: " + modelPath_.string());
            return;
        }
        try {
            net_ = cv::dnn::readNetFromONNX(modelPath_.string());
            net_.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
            net_.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
            outputNames_ = net_.getUnconnectedOutLayersNames();
            // One run on a black input: the model must answer with the four outputs decoded here.
            loaded_ = !net_.empty() && outputNames_.size() == 4;
            if (loaded_) {
                run(cv::Mat(side, side, CV_32FC3, cv::Scalar::all(-1)));
                loaded_ = scores_.size() == anchors_.size();
            }
        } catch (const cv::Exception& failure) {
            consolePrint(std::string("Face model could not be read: ") + failure.what());
            loaded_ = false;
        }
        if (!loaded_)
            consolePrint("Face model " + modelPath_.string() + " is not the 128x128 front-camera face model");
    });
    return loaded_;
}

std::vector<ScoredBox> BlazeFaceDetector::run(const cv::Mat& input)
{
    const int shape[] = {1, side, side, 3};
    net_.setInput(cv::Mat(4, shape, CV_32F, const_cast<void*>(static_cast<const void*>(input.ptr<float>()))));
    std::vector<cv::Mat> outputs;
    net_.forward(outputs, outputNames_);
    // The outputs come as scores and regressions of each grid; they are told apart by their
    // sizes and put in anchor order (the 8-pixel grid first).
    scores_.clear();
    regressions_.clear();
    for (const AnchorGrid& grid : blazeFaceGrids) {
        const std::size_t cells = static_cast<std::size_t>(side / grid.stride) * (side / grid.stride);
        const std::size_t anchors = cells * grid.anchorsPerCell;
        bool haveScores = false, haveRegressions = false;
        for (const cv::Mat& output : outputs) {
            if (!haveScores && output.total() == anchors)
                haveScores = append(output, anchors, 1, scores_);
            else if (!haveRegressions && output.total() == anchors * blazeFaceValuesPerAnchor)
                haveRegressions = append(output, anchors, blazeFaceValuesPerAnchor, regressions_);
        }
        if (!haveScores || !haveRegressions) {
            scores_.clear();
            regressions_.clear();
            return {};
        }
    }
    return suppressOverlaps(decodeBlazeFace(scores_, regressions_, anchors_, tuning_.minimumScore),
                            tuning_.maximumOverlap);
}

std::vector<cv::Rect2d> BlazeFaceDetector::detectInPixels(const cv::Mat& frame, ImageOrientation orientation, View view)
{
    if (frame.empty() || frame.dims != 2 || frame.depth() != CV_8U || !load())
        return {};
    const int channels = frame.channels();
    if (channels != 1 && channels != 3 && channels != 4)
        return {};
    try {
        // The middle square of the upright frame is the middle square of the frame as it lies.
        cv::Rect looked(0, 0, frame.cols, frame.rows);
        if (view == View::middleSquare) {
            const int squareSide = std::min(frame.cols, frame.rows);
            looked = cv::Rect((frame.cols - squareSide) / 2, (frame.rows - squareSide) / 2, squareSide, squareSide);
        }
        const cv::Mat image = frame(looked);
        // Shrinking first keeps the turn and the colour conversion on a small image.
        const double scale = static_cast<double>(side) / std::max(image.cols, image.rows);
        const int columns = std::max(1, static_cast<int>(std::lround(image.cols * scale)));
        const int rows = std::max(1, static_cast<int>(std::lround(image.rows * scale)));
        cv::Mat small;
        cv::resize(image, small, cv::Size(columns, rows), 0, 0, cv::INTER_AREA);
        const cv::Mat upright = uprightImage(small, orientation);
        canvas_.create(side, side, CV_8UC3);
        canvas_.setTo(cv::Scalar::all(0));
        const cv::Rect placed((side - upright.cols) / 2, (side - upright.rows) / 2, upright.cols, upright.rows);
        cv::Mat target = canvas_(placed);
        if (channels == 1)
            cv::cvtColor(upright, target, cv::COLOR_GRAY2RGB);
        else if (channels == 3)
            cv::cvtColor(upright, target, cv::COLOR_BGR2RGB);
        else
            cv::cvtColor(upright, target, cv::COLOR_BGRA2RGB);
        // The model takes values from -1 to 1.
        canvas_.convertTo(input_, CV_32FC3, 1.0 / 127.5, -1.0);

        // Back to pixels of the upright frame: undo the placement and the shrinking, then widen
        // or narrow the box about its centre to the cascade's measure.
        const bool turned = orientation == ImageOrientation::right || orientation == ImageOrientation::left;
        const double toFrameX = static_cast<double>(turned ? image.rows : image.cols) / upright.cols;
        const double toFrameY = static_cast<double>(turned ? image.cols : image.rows) / upright.rows;
        std::vector<cv::Rect2d> faces;
        for (const ScoredBox& box : run(input_)) {
            const double width = box.width * toFrameX * tuning_.boxScale;
            const double height = box.height * toFrameY * tuning_.boxScale;
            const double centreX = (box.x + box.width / 2 - placed.x) * toFrameX + (turned ? looked.y : looked.x);
            const double centreY = (box.y + box.height / 2 - placed.y) * toFrameY + (turned ? looked.x : looked.y);
            faces.emplace_back(centreX - width / 2, centreY - height / 2, width, height);
        }
        return faces;
    } catch (const cv::Exception& error) {
        consolePrint(std::string("Face detection failed: ") + error.what());
        return {};
    }
}

std::vector<FaceRect> BlazeFaceDetector::featuresInImage(const VideoFrame& frame, ImageOrientation orientation)
{
    const std::optional<cv::Mat> image = matFromVideoFrame(frame);
    if (!image)
        return {};
    const View view = nextView_;
    const std::vector<cv::Rect2d> faces = detectInPixels(*image, orientation, view);
    if (faces.empty()) {
        nextView_ = view == View::whole ? View::middleSquare : View::whole;
    } else {
        const double largest = std::max_element(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
                                   return a.area() < b.area();
                               })->height;
        if (largest >= largeFaceShare * std::min(frame.width, frame.height))
            nextView_ = View::whole;
    }
    return facesOnReferenceScale(faces, frame);
}

}  // namespace quorvilander::linux_host
