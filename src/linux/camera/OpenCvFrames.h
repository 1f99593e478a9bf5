#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include <opencv2/core.hpp>

#include "platform/FrameSource.h"

namespace quorvilander::linux_host {

// Wraps an 8-bit grey, BGR or BGRA image as a frame without copying its pixels (the frame keeps
// the image's buffer alive). Other depths and channel counts are converted to BGR first; an
// empty image gives an empty frame.
VideoFrame videoFrameFromMat(const cv::Mat& image, std::uint64_t sequence);

// A view of the frame's pixels, or nothing when the frame is empty or its rows do not fit in its
// bytes. The view shares the frame's buffer and must not outlive the frame.
std::optional<cv::Mat> matFromVideoFrame(const VideoFrame& frame);

// Reads an image file as one frame, or nothing when it cannot be read as an image.
std::optional<VideoFrame> loadImageFrame(const std::filesystem::path& path, std::uint64_t sequence = 0);

}  // namespace quorvilander::linux_host
