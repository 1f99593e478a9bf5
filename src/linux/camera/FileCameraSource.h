#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "linux/camera/LatestFrameDelivery.h"
#include "platform/FrameSource.h"

namespace quorvilander::linux_host {

// A video file (any format OpenCV's FFmpeg backend reads) or an image, played as the camera: the
// video at its own frame rate and from the start again at its end, the image as a still scene
// repeated `stillFrameRate` times a second. A motion-JPEG video's frames are decoded at a half, a
// quarter or an eighth of their size, as small as face detection allows, which costs a fraction of
// decoding them whole, and only those that face detection can take (at most
// `LatestFrameDelivery::analysisRate` a second; numbers of frames skipped so are not delivered).
// Frames are upright and numbered from 0 at each start;
// what comes after the camera (orientation, detection, recognizer) is the app's real path. For
// demonstrations, tests and bug reports (`quorvilander --camera=PATH`).
//
// The file is opened once at construction to learn what it is: a file that cannot be read as a
// video or an image leaves the source without a device, with a console line that says so. Each
// start opens it again on the reader thread; a file that can no longer be read there ends the
// delivery as a failure, like an unplugged camera.
class FileCameraSource final : public FrameSource {
public:
    enum class Kind { video, image };
    static constexpr double stillFrameRate = 15;
    // Used when a video does not tell its frame rate, or tells one no camera has.
    static constexpr double fallbackFrameRate = 30;

    explicit FileCameraSource(std::filesystem::path file);
    ~FileCameraSource() override;

    bool hasDevice() const override { return kind_.has_value(); }
    FrameLayout layout() const override { return FrameLayout::upright; }
    void start(FrameHandler onFrame, FailureHandler onFailure) override;
    void stop() override;

    const std::filesystem::path& file() const { return file_; }
    // What the file turned out to be; nothing when it could not be opened.
    std::optional<Kind> kind() const { return kind_; }
    // Frames a second as played.
    double frameRate() const { return frameRate_; }
    // The size of the file's frames (delivered frames may be smaller, see above).
    int width() const { return width_; }
    int height() const { return height_; }

private:
    const std::filesystem::path file_;
    std::optional<Kind> kind_;
    double frameRate_ = fallbackFrameRate;
    int width_ = 0;
    int height_ = 0;
    LatestFrameDelivery delivery_;
};

}  // namespace quorvilander::linux_host
