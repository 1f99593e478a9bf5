/*
 * Converts between OpenCV images and VideoFrame in both directions, turns images upright, maps
 * face boxes onto the reference scale and loads image files as frames. videoFrameFromMat narrows
 * an image to 8 bits and to 1, 3 or 4 channels, then lends its buffer to the frame.
 * matFromVideoFrame checks the frame's sizes before it views the frame's bytes.
 */
#include "linux/camera/OpenCvFrames.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace quorvilander::linux_host {

namespace {

// Gives 0 for a format that is not listed, which matFromVideoFrame rejects.
int bytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::gray8:
        return 1;
    case PixelFormat::bgr24:
        return 3;
    case PixelFormat::bgra32:
        return 4;
    }
    return 0;
}

// Frames larger than this on either side are not camera frames; refusing them keeps the size
// arithmetic below far from overflow.
constexpr int largestSide = 1 << 15;

}  // namespace

VideoFrame videoFrameFromMat(const cv::Mat& image, std::uint64_t sequence)
{
    VideoFrame frame;
    frame.sequence = sequence;
    if (image.empty() || image.dims != 2)
        return frame;
    cv::Mat pixels = image;
    if (pixels.depth() != CV_8U) {
        cv::Mat narrowed;
        // 16-bit samples are scaled by 1/256 to keep their top byte; other depths are converted
        // with scale 1, saturating to the range 0 to 255.
        pixels.convertTo(narrowed, CV_8U, pixels.depth() == CV_16U ? 1.0 / 256 : 1.0);
        pixels = narrowed;
    }
    switch (pixels.channels()) {
    case 1:
        frame.format = PixelFormat::gray8;
        break;
    case 3:
        frame.format = PixelFormat::bgr24;
        break;
    case 4:
        frame.format = PixelFormat::bgra32;
        break;
    // Any channel count other than 1, 3 or 4 keeps only channel 0, as grey.
    default: {
        // Two channels come from raw YUYV-like reads, whose first channel is the brightness.
        cv::Mat first;
        cv::extractChannel(pixels, first, 0);
        pixels = first;
        frame.format = PixelFormat::gray8;
    }
    }
    // The shared Mat owns the pixels; the aliasing shared_ptr below points at its data while
    // keeping that Mat alive.
    auto owner = std::make_shared<cv::Mat>(pixels);
    frame.width = owner->cols;
    frame.height = owner->rows;
    frame.stride = owner->step[0];
    // Counts the bytes from the first pixel to the end of the last row's pixels, leaving out the
    // last row's padding. For a continuous 1280x720 BGR image: 3840 × 719 + 3 × 1280 = 2764800.
    frame.byteCount = frame.stride * static_cast<std::size_t>(owner->rows - 1) + owner->step[1] * owner->cols;
    frame.pixels = std::shared_ptr<const std::uint8_t>(owner, owner->data);
    return frame;
}

std::optional<cv::Mat> matFromVideoFrame(const VideoFrame& frame)
{
    const int pixelBytes = bytesPerPixel(frame.format);
    // Bounding both sides at 32768 keeps the row size and the row count small enough that the
    // arithmetic below cannot overflow from them.
    if (!frame.pixels || pixelBytes == 0 || frame.width <= 0 || frame.height <= 0 || frame.width > largestSide
        || frame.height > largestSide)
        return std::nullopt;
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * pixelBytes;
    // Example: a 640-pixel BGR row needs 1920 bytes, so the stride must be at least 1920, and
    // byteCount at least stride × 479 + 1920 for 480 rows.
    if (frame.stride < rowBytes)
        return std::nullopt;
    const std::size_t needed = frame.stride * static_cast<std::size_t>(frame.height - 1) + rowBytes;
    if (frame.byteCount < needed)
        return std::nullopt;
    // OpenCV takes a writable pointer but the detector only reads through it.
    return cv::Mat(frame.height, frame.width, CV_8UC(pixelBytes), const_cast<std::uint8_t*>(frame.pixels.get()),
                   frame.stride);
}

cv::Mat uprightImage(const cv::Mat& image, ImageOrientation orientation)
{
    cv::Mat upright;
    switch (orientation) {
    case ImageOrientation::down:
        cv::rotate(image, upright, cv::ROTATE_180);
        break;
    case ImageOrientation::right:
        cv::rotate(image, upright, cv::ROTATE_90_CLOCKWISE);
        break;
    case ImageOrientation::left:
        cv::rotate(image, upright, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    case ImageOrientation::up:
    default:
        upright = image;
        break;
    }
    return upright;
}

std::vector<FaceRect> facesOnReferenceScale(const std::vector<cv::Rect2d>& faces, const VideoFrame& frame)
{
    // A box a third as wide as the frame's shorter side becomes a third of referenceFrameLines,
    // whatever the frame's resolution or turn.
    const double toReferenceLines = static_cast<double>(referenceFrameLines) / std::min(frame.width, frame.height);
    std::vector<FaceRect> scaled;
    scaled.reserve(faces.size());
    for (const cv::Rect2d& face : faces)
        scaled.push_back({std::round(face.width * toReferenceLines), std::round(face.height * toReferenceLines)});
    return scaled;
}

std::optional<VideoFrame> loadImageFrame(const std::filesystem::path& path, std::uint64_t sequence)
{
    std::error_code error;
    // The error_code form reports a missing or inaccessible path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    cv::Mat image;
    try {
        // IMREAD_COLOR decodes to three-channel BGR, so the resulting frame is bgr24.
        image = cv::imread(path.string(), cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (image.empty())
        return std::nullopt;
    return videoFrameFromMat(image, sequence);
}

}  // namespace quorvilander::linux_host
