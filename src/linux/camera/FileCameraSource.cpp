#include "linux/camera/FileCameraSource.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "linux/camera/OpenCvFrames.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

namespace {

// No camera runs faster or slower than this; a rate outside it is a damaged or odd header.
constexpr double lowestFrameRate = 1;
constexpr double highestFrameRate = 240;

bool openVideo(cv::VideoCapture& capture, const std::filesystem::path& file)
{
    try {
        return capture.open(file.string(), cv::CAP_FFMPEG) && capture.isOpened();
    } catch (const cv::Exception&) {
        return false;
    }
}

bool readFrame(cv::VideoCapture& capture, cv::Mat& image)
{
    try {
        return capture.read(image) && !image.empty();
    } catch (const cv::Exception&) {
        return false;
    }
}

// Frames are decoded no larger than the face detector needs: a motion-JPEG video (what USB
// cameras send) is decoded at a half, a quarter or an eighth of its size straight from its JPEG
// data, keeping the shorter side at least this long. Decoding a 1280x720 frame at a quarter costs
// a fraction of decoding it whole.
constexpr int analysisLines = 180;

// The JPEG decoder's reading for a frame of this size: the largest reduction that keeps
// `analysisLines`, or the whole frame.
int reducedJpegReading(int width, int height)
{
    const int shorter = std::min(width, height);
    if (shorter >= 8 * analysisLines)
        return cv::IMREAD_REDUCED_COLOR_8;
    if (shorter >= 4 * analysisLines)
        return cv::IMREAD_REDUCED_COLOR_4;
    if (shorter >= 2 * analysisLines)
        return cv::IMREAD_REDUCED_COLOR_2;
    return cv::IMREAD_COLOR;
}

bool isMotionJpeg(cv::VideoCapture& capture)
{
    const auto fourcc = static_cast<int>(capture.get(cv::CAP_PROP_FOURCC));
    return fourcc == cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
}

// Reads the frames of a video: for motion JPEG the undecoded frames from the container, decoded
// here at a reduced size; for anything else through FFmpeg's own decoder.
class VideoReader {
public:
    bool open(const std::filesystem::path& file, int width, int height)
    {
        if (!openVideo(capture_, file))
            return false;
        jpegReading_.reset();
        try {
            if (isMotionJpeg(capture_) && capture_.set(cv::CAP_PROP_FORMAT, -1))
                jpegReading_ = reducedJpegReading(width, height);
        } catch (const cv::Exception&) {
        }
        return true;
    }

    void release() { capture_.release(); }

    // Whether frames can be read without decoding them.
    bool canSkipDecoding() const { return jpegReading_.has_value(); }

    // Reads the next frame; without `decode` (where frames can be skipped) only moves past it and
    // leaves `image` empty.
    bool read(cv::Mat& image, bool decode = true)
    {
        if (!jpegReading_)
            return readFrame(capture_, image);
        cv::Mat packet;
        if (!readFrame(capture_, packet))
            return false;
        image.release();
        if (!decode)
            return true;
        try {
            image = cv::imdecode(packet, *jpegReading_);
        } catch (const cv::Exception&) {
            image.release();
        }
        return !image.empty();
    }

private:
    cv::VideoCapture capture_;
    std::optional<int> jpegReading_;
};

cv::Mat readImage(const std::filesystem::path& file)
{
    try {
        if (!cv::haveImageReader(file.string()))
            return {};
        return cv::imread(file.string(), cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return {};
    }
}

// Keeps the frames to the file's rate. A reader that fell behind (a slow disk, a busy machine)
// carries on from now rather than catching up with a burst of frames.
class FramePacer {
public:
    explicit FramePacer(double frameRate)
        : period_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(1.0 / frameRate)))
        , next_(std::chrono::steady_clock::now())
    {
    }

    // Waits for the next frame's time; false when the stop was requested meanwhile.
    bool waitForNextFrame(std::stop_token stop)
    {
        next_ += period_;
        const auto now = std::chrono::steady_clock::now();
        if (next_ < now - period_)
            next_ = now;
        if (next_ <= now)
            return !stop.stop_requested();
        return LatestFrameDelivery::sleepFor(
            stop, std::chrono::ceil<std::chrono::milliseconds>(next_ - now));
    }

private:
    const std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point next_;
};

LatestFrameDelivery::ReaderEnd playVideo(const std::filesystem::path& file, double frameRate, cv::Size size,
                                         std::stop_token stop, const LatestFrameDelivery::Offer& offer)
{
    VideoReader capture;
    if (!capture.open(file, size.width, size.height)) {
        consolePrint("Camera file " + file.string() + " could not be opened");
        return LatestFrameDelivery::ReaderEnd::failed;
    }
    FramePacer pacer(frameRate);
    // The capture thread analyses at most `analysisRate` frames a second and drops the rest: where
    // the codec allows, only the frames it can take are decoded (every third of a 30 fps video).
    const auto decodeEvery =
        static_cast<std::uint64_t>(std::max(1.0, std::floor(frameRate / LatestFrameDelivery::analysisRate)));
    std::uint64_t sequence = 0;
    bool framesSinceOpening = false;
    while (!stop.stop_requested()) {
        cv::Mat image;
        const bool decode = !capture.canSkipDecoding() || sequence % decodeEvery == 0;
        if (!capture.read(image, decode)) {
            // The end of the file: play it again from the start. A file that gave nothing since it
            // was opened has nothing to give.
            capture.release();
            if (!framesSinceOpening || !capture.open(file, size.width, size.height)) {
                consolePrint("Camera file " + file.string() + " stopped delivering frames");
                return LatestFrameDelivery::ReaderEnd::failed;
            }
            framesSinceOpening = false;
            continue;
        }
        framesSinceOpening = true;
        if (decode)
            offer(videoFrameFromMat(image, sequence));
        ++sequence;
        if (!pacer.waitForNextFrame(stop))
            break;
    }
    return LatestFrameDelivery::ReaderEnd::finished;
}

LatestFrameDelivery::ReaderEnd playImage(const std::filesystem::path& file, std::stop_token stop,
                                         const LatestFrameDelivery::Offer& offer)
{
    const cv::Mat image = readImage(file);
    if (image.empty()) {
        consolePrint("Camera file " + file.string() + " could not be read as an image");
        return LatestFrameDelivery::ReaderEnd::failed;
    }
    FramePacer pacer(FileCameraSource::stillFrameRate);
    std::uint64_t sequence = 0;
    while (!stop.stop_requested()) {
        // Every frame shares the one decoded image; frames never write their pixels.
        offer(videoFrameFromMat(image, sequence++));
        if (!pacer.waitForNextFrame(stop))
            break;
    }
    return LatestFrameDelivery::ReaderEnd::finished;
}

}  // namespace

FileCameraSource::FileCameraSource(std::filesystem::path file)
    : file_(std::move(file))
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_, error)) {
        consolePrint("Camera file " + file_.string() + " does not exist or is not a file; face tracking has no camera");
        return;
    }
    if (cv::Mat image = readImage(file_); !image.empty()) {
        kind_ = Kind::image;
        frameRate_ = stillFrameRate;
        width_ = image.cols;
        height_ = image.rows;
        return;
    }
    cv::VideoCapture capture;
    cv::Mat first;
    if (openVideo(capture, file_) && readFrame(capture, first)) {
        kind_ = Kind::video;
        const double rate = capture.get(cv::CAP_PROP_FPS);
        frameRate_ = std::isfinite(rate) && rate >= lowestFrameRate && rate <= highestFrameRate ? rate : fallbackFrameRate;
        width_ = first.cols;
        height_ = first.rows;
        return;
    }
    consolePrint("Camera file " + file_.string()
                 + " cannot be opened as a video or an image; face tracking has no camera");
}

FileCameraSource::~FileCameraSource()
{
    stop();
}

void FileCameraSource::start(FrameHandler onFrame, FailureHandler onFailure)
{
    if (!kind_)
        return;
    auto reader = [file = file_, kind = *kind_, frameRate = frameRate_, size = cv::Size(width_, height_)](
                      std::stop_token stop, const LatestFrameDelivery::Offer& offer) {
        return kind == Kind::image ? playImage(file, stop, offer) : playVideo(file, frameRate, size, stop, offer);
    };
    delivery_.start(std::move(reader), std::move(onFrame), std::move(onFailure));
}

void FileCameraSource::stop()
{
    delivery_.stop();
}

}  // namespace quorvilander::linux_host
