#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/FaceDetector.h"
#include "platform/FrameSource.h"

namespace quorvilander::linux_host {

// Wraps an 8-bit grey, BGR or BGRA image as a frame without copying its pixels (the frame keeps
// the image's buffer alive). Other depths and channel counts are converted to BGR first; an
// empty image gives an empty frame.
VideoFrame videoFrameFromMat(const cv::Mat& image, std::uint64_t sequence);

// A view of the frame's pixels, or nothing when the frame is empty or its rows do not fit in its
// bytes. The view shares the frame's buffer and must not outlive the frame.
std::optional<cv::Mat> matFromVideoFrame(const VideoFrame& frame);

// The image turned upright by `orientation`. Never in place: for `up` the result shares the
// image's pixels, otherwise it is a new image.
cv::Mat uprightImage(const cv::Mat& image, ImageOrientation orientation);

// Face boxes in pixels of an upright frame, put on the 1080-line scale of the frame's shorter
// side (the same for any turn of the frame).
std::vector<FaceRect> facesOnReferenceScale(const std::vector<cv::Rect2d>& faces, const VideoFrame& frame);

// Reads an image file as one frame, or nothing when it cannot be read as an image.
std::optional<VideoFrame> loadImageFrame(const std::filesystem::path& path, std::uint64_t sequence = 0);

}  // namespace quorvilander::linux_host
