#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace quorvilander {

enum class PixelFormat { gray8, bgr24, bgra32 };

// One camera image. The pixels are shared rather than copied, so a frame can cross threads cheaply;
// they are never written once the frame exists.
struct VideoFrame {
    int width = 0;
    int height = 0;
    // Bytes from the start of one row to the start of the next.
    std::size_t stride = 0;
    PixelFormat format = PixelFormat::bgr24;
    std::shared_ptr<const std::uint8_t> pixels;
    // How many bytes `pixels` holds; a frame whose rows do not fit in them has no usable image.
    std::size_t byteCount = 0;
    // The frame's position among the frames its source produced since it was started, from 0.
    std::uint64_t sequence = 0;
};

// How a source's frames stand.
enum class FrameLayout {
    // Upright for the device's natural orientation: Linux cameras and image files.
    upright,
    // As a phone sensor reads them, in landscape, to be turned by the current device orientation.
    sensorLandscape,
};

// The label of the serial capture thread on which frames are handed over and analysed. Thread names
// on Linux hold 15 characters, so the system shows its first 15.
inline constexpr std::string_view captureQueueLabel = "VideoDataOutputQueue";  // A thread name: not translated.

// A camera, or anything standing in for one.
class FrameSource {
public:
    using FrameHandler = std::function<void(const VideoFrame&)>;
    using FailureHandler = std::function<void()>;

    virtual ~FrameSource() = default;

    // Whether there is a device at all, decided at construction. Without one `start` does nothing.
    virtual bool hasDevice() const = 0;
    virtual FrameLayout layout() const = 0;

    // Starts delivery and returns at once; the device is opened off the caller's thread. `onFrame`
    // runs on the capture thread, one frame at a time and always with the newest frame: frames
    // that arrive while it runs replace one another and are never queued. `onFailure` runs once,
    // on any thread, when the device cannot be opened or stops delivering; delivery has ended then.
    virtual void start(FrameHandler onFrame, FailureHandler onFailure) = 0;

    // Stops delivery and releases the device. When it returns, `onFrame` is not running and will
    // not run again. Does nothing when not started.
    virtual void stop() = 0;
};

}  // namespace quorvilander
