/*
 * Finds V4L2 video capture nodes by asking /dev/video0 to /dev/video63 for their capabilities, and
 * prefers one whose driver name contains "front". The chosen node is read through OpenCV on the
 * LatestFrameDelivery reader thread. OpenCvCameraSource picks its device once, at construction.
 * Each start gives the delivery a reader that opens the node and offers frames until it is stopped
 * or reads keep failing; the node is released when the reader returns.
 */
#include "linux/camera/OpenCvCameraSource.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <opencv2/videoio.hpp>

#include "linux/camera/OpenCvFrames.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

namespace {

constexpr int requestedWidth = 1280;
constexpr int requestedHeight = 720;
// A camera that fails this many reads in a row has gone (unplugged, taken away by the system).
constexpr int failedReadsBeforeGivingUp = 30;
// With 30 failed reads in a row and this pause after each, a camera that stops delivering is given
// up after about a second, plus the time the reads themselves took.
constexpr std::chrono::milliseconds pauseAfterFailedRead{33};

// The name is taken by copy and lowered, so the match ignores case: "Integrated FRONT Cam"
// matches.
bool namesFrontCamera(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.find("front") != std::string::npos;
}

// V4L2 is tried first, then a GStreamer pipeline on the same node; an OpenCV exception from either
// counts as not opened.
bool openCamera(cv::VideoCapture& capture, const std::filesystem::path& node)
{
    try {
        if (capture.open(node.string(), cv::CAP_V4L2)) {
            // These are only requests: the results of set are not checked, and the driver may
            // choose another size.
            capture.set(cv::CAP_PROP_FRAME_WIDTH, requestedWidth);
            capture.set(cv::CAP_PROP_FRAME_HEIGHT, requestedHeight);
            consolePrint("Camera: " + node.string() + " through V4L2");
            return true;
        }
        // Cameras that V4L2 alone cannot run (some phone sensors) may still work through GStreamer.
        const std::string pipeline = "v4l2src device=" + node.string()
            + " ! videoconvert ! video/x-raw,format=BGR ! appsink drop=true max-buffers=1 sync=false";
        if (!capture.open(pipeline, cv::CAP_GSTREAMER))
            return false;
        consolePrint("Camera: " + node.string() + " through GStreamer (v4l2src)");
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace

LatestFrameDelivery::ReaderEnd readVideoCaptureDevice(const std::filesystem::path& node, std::stop_token stop,
                                                      const LatestFrameDelivery::Offer& offer)
{
    cv::VideoCapture capture;
    if (!openCamera(capture, node)) {
        consolePrint("Camera " + node.string() + " could not be opened");
        return LatestFrameDelivery::ReaderEnd::failed;
    }
    // Counts delivered frames only, so sequence numbers stay consecutive across failed reads.
    std::uint64_t sequence = 0;
    int failedReads = 0;
    while (!stop.stop_requested()) {
        cv::Mat image;
        bool read = false;
        try {
            read = capture.read(image);
        } catch (const cv::Exception&) {
            read = false;
        }
        // A read that returns an empty image counts as a failure. failedReads resets on the next
        // good frame, so only failures in a row end the reader.
        if (!read || image.empty()) {
            if (++failedReads >= failedReadsBeforeGivingUp) {
                consolePrint("Camera " + node.string() + " stopped delivering frames");
                return LatestFrameDelivery::ReaderEnd::failed;
            }
            // The result is not needed: the loop condition sees the stop request.
            LatestFrameDelivery::sleepFor(stop, pauseAfterFailedRead);
            continue;
        }
        failedReads = 0;
        offer(videoFrameFromMat(image, sequence++));
    }
    return LatestFrameDelivery::ReaderEnd::finished;
}

std::optional<VideoCaptureDevice> queryVideoCaptureDevice(const std::filesystem::path& node)
{
    // O_NONBLOCK keeps the probe from waiting on a busy device; the descriptor is closed right
    // after the single query.
    const int descriptor = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    v4l2_capability capability{};
    const bool answered = ::ioctl(descriptor, VIDIOC_QUERYCAP, &capability) == 0;
    ::close(descriptor);
    if (!answered)
        return std::nullopt;
    // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone rather than the
    // whole device. Nodes of a camera that do not capture video, such as metadata nodes, are
    // therefore left out.
    const std::uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)))
        return std::nullopt;
    // card need not end in a NUL within its array, so strnlen bounds the name by the array's size.
    const auto* card = reinterpret_cast<const char*>(capability.card);
    return VideoCaptureDevice{node, std::string(card, strnlen(card, sizeof capability.card))};
}

std::vector<VideoCaptureDevice> videoCaptureDevices()
{
    constexpr int highestNodeNumber = 63;
    std::vector<VideoCaptureDevice> devices;
    // Every number up to 63 is tried, so a gap in the numbering is skipped and does not end the
    // search.
    for (int number = 0; number <= highestNodeNumber; ++number) {
        if (auto device = queryVideoCaptureDevice("/dev/video" + std::to_string(number)))
            devices.push_back(std::move(*device));
    }
    return devices;
}

std::optional<VideoCaptureDevice> preferredFrontCamera(const std::vector<VideoCaptureDevice>& devices)
{
    // The first device whose name matches wins; with none, the first device in node order is
    // taken, and an empty list gives nothing.
    auto front = std::find_if(devices.begin(), devices.end(), [](auto& device) { return namesFrontCamera(device.name); });
    if (front != devices.end())
        return *front;
    if (!devices.empty())
        return devices.front();
    return std::nullopt;
}

// The devices are probed once, here; a camera plugged in later is not seen by this source.
OpenCvCameraSource::OpenCvCameraSource()
    : device_(preferredFrontCamera(videoCaptureDevices()))
{
}

OpenCvCameraSource::OpenCvCameraSource(const std::filesystem::path& node)
    : device_(queryVideoCaptureDevice(node))
{
}

OpenCvCameraSource::~OpenCvCameraSource()
{
    stop();
}

void OpenCvCameraSource::start(FrameHandler onFrame, FailureHandler onFailure)
{
    if (!device_)
        return;
    // The reader captures a copy of the node, not this, so it uses nothing of the source while it
    // runs.
    auto reader = [node = device_->node](std::stop_token stop, const LatestFrameDelivery::Offer& offer) {
        return readVideoCaptureDevice(node, stop, offer);
    };
    // Called without a rate, so the handler is paced at analysisRate.
    delivery_.start(std::move(reader), std::move(onFrame), std::move(onFailure));
}

void OpenCvCameraSource::stop()
{
    delivery_.stop();
}

}  // namespace quorvilander::linux_host
