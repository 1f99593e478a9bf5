#include "linux/camera/OpenCvFaceDetector.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "linux/camera/OpenCvFrames.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

std::filesystem::path defaultFaceCascadePath()
{
    return "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml";
}

OpenCvFaceDetector::OpenCvFaceDetector(std::filesystem::path cascade, FaceDetectionTuning tuning)
    : cascadePath_(std::move(cascade))
    , tuning_(tuning)
{
}

bool OpenCvFaceDetector::load()
{
    std::call_once(loadOnce_, [this] {
        try {
            loaded_ = cascade_.load(cascadePath_.string()) && !cascade_.empty();
        } catch (const cv::Exception&) {
            loaded_ = false;
        }
        if (!loaded_)
            consolePrint("Face cascade could not be loaded: " + cascadePath_.string());
    });
    return loaded_;
}

std::vector<cv::Rect2d> OpenCvFaceDetector::detectInPixels(const cv::Mat& image, ImageOrientation orientation)
{
    if (image.empty() || image.dims != 2 || image.depth() != CV_8U || !load())
        return {};
    const int channels = image.channels();
    if (channels != 1 && channels != 3 && channels != 4)
        return {};
    try {
        // Shrinking first keeps the colour conversion and the cascade on a small image. A whole
        // factor lets OpenCV average pixel blocks on its fast path.
        const int shorterSide = std::min(image.cols, image.rows);
        const int factor = std::max(1, shorterSide / std::max(1, tuning_.detectionLines));
        cv::Mat small = image;
        if (factor > 1)
            cv::resize(image, small, cv::Size(), 1.0 / factor, 1.0 / factor, cv::INTER_AREA);
        cv::Mat grey;
        if (channels == 3)
            cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
        else if (channels == 4)
            cv::cvtColor(small, grey, cv::COLOR_BGRA2GRAY);
        else
            grey = small;
        // Never in place: for a grey frame at full size `grey` is the frame's own shared pixels.
        const cv::Mat upright = uprightImage(grey, orientation);
        cv::Mat equalized;
        cv::equalizeHist(upright, equalized);
        std::vector<cv::Rect> found;
        cascade_.detectMultiScale(equalized, found, tuning_.scaleFactor, tuning_.minNeighbors, 0,
                                  cv::Size(tuning_.minFaceSide, tuning_.minFaceSide));
        // Sides and positions go back to the full frame: the shrunk image holds whole blocks of
        // `factor` pixels (a remainder of fewer columns or rows is left out).
        std::vector<cv::Rect2d> faces;
        faces.reserve(found.size());
        for (const cv::Rect& face : found)
            faces.emplace_back(face.x * factor, face.y * factor, face.width * factor, face.height * factor);
        return faces;
    } catch (const cv::Exception& error) {
        consolePrint(std::string("Face detection failed: ") + error.what());
        return {};
    }
}

std::vector<FaceRect> OpenCvFaceDetector::featuresInImage(const VideoFrame& frame, ImageOrientation orientation)
{
    const std::optional<cv::Mat> image = matFromVideoFrame(frame);
    if (!image)
        return {};
    return facesOnReferenceScale(detectInPixels(*image, orientation), frame);
}

}  // namespace quorvilander::linux_host
