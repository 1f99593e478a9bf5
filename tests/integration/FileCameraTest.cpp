/*
 * Tests FileCameraSource, which stands in for a camera with a video or an image file. The tests
 * write videos of flat grey frames with OpenCV's FFmpeg writer, so each delivered frame can be
 * matched to its index through levelOf. FrameLog records frames and failures from the capture
 * thread under a mutex, and the test thread polls it. The tests cover playback order, looping and
 * rate, a still image repeated and renumbered when restarted, decode sizes for each codec, files
 * that cannot serve, a file that disappears, and how useCameraFile feeds camera access and the
 * face-tracking camera.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <thread>
#include <vector>

#include "linux/camera/FaceTrackingCamera.h"
#include "linux/camera/FileCameraSource.h"
#include "linux/camera/OpenCvFrames.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"

namespace quorvilander::linux_host {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Frames of one flat grey each, far enough apart that video compression cannot mix them up.
constexpr int greyLevels[] = {20, 70, 120, 170, 220};
// Five frames, so one pass of a video at 20 frames a second lasts 0.25 s.
constexpr int levelCount = std::size(greyLevels);
constexpr double videoRate = 20;

// Which of the grey levels the frame shows, or -1 when none.
int levelOf(const VideoFrame& frame)
{
    // A frame that cannot be turned into an image counts as no level.
    auto image = matFromVideoFrame(frame);
    if (!image)
        return -1;
    // Channel 0's mean within 10 of a level; levels are 50 apart, so at most one matches. For
    // example, a mean of 118 gives index 2 (level 120).
    const double mean = cv::mean(*image)[0];
    for (int index = 0; index < levelCount; ++index)
        if (std::abs(mean - greyLevels[index]) < 10)
            return index;
    return -1;
}

// Only the values the tests check are copied, with the time the handler ran.
struct DeliveredFrame {
    std::uint64_t sequence;
    int level;
    int width;
    int height;
    std::chrono::steady_clock::time_point arrival;
};

// Collects what a source delivers, from the capture thread.
class FrameLog {
public:
    FrameSource::FrameHandler handler()
    {
        // Runs on the capture thread while the test thread reads, hence the lock.
        return [this](const VideoFrame& frame) {
            std::lock_guard lock(mutex_);
            frames_.push_back({frame.sequence, levelOf(frame), frame.width, frame.height, std::chrono::steady_clock::now()});
        };
    }
    FrameSource::FailureHandler failureHandler()
    {
        return [this] {
            std::lock_guard lock(mutex_);
            failed_ = true;
        };
    }
    // Returns a copy so callers can use it without holding the lock.
    std::vector<DeliveredFrame> frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    bool failed() const
    {
        std::lock_guard lock(mutex_);
        return failed_;
    }
    // Waits until the condition holds on the log; false when it did not within the time.
    template <typename Condition>
    bool waitFor(Condition condition, std::chrono::milliseconds within = 20s) const
    {
        // The condition is checked before the deadline, so one that already holds returns at once.
        // It calls the log's locking accessors, so waitFor itself holds no lock while it sleeps 5
        // ms between checks.
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!condition(*this)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

private:
    // Mutable so the const accessors can lock it.
    mutable std::mutex mutex_;
    std::vector<DeliveredFrame> frames_;
    bool failed_ = false;
};

class FileCamera : public ::testing::Test {
protected:
    std::filesystem::path writeGreyVideo()
    {
        const auto path = directory.path() / "grey.avi";
        cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), videoRate,
                               cv::Size(160, 120));
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(writer.isOpened());
        for (int level : greyLevels)
            writer.write(cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(level)));
        return path;
    }

    testing::TempDir directory;
    testing::RecordingConsole console;
};

TEST_F(FileCamera, PlaysAVideoInOrderAtItsOwnRateAndFromTheStartAgainAtItsEnd)
{
    FileCameraSource source(writeGreyVideo());
    ASSERT_TRUE(source.hasDevice());
    EXPECT_EQ(source.kind(), FileCameraSource::Kind::video);
    EXPECT_EQ(source.frameRate(), videoRate);
    EXPECT_EQ(source.width(), 160);
    EXPECT_EQ(source.height(), 120);
    EXPECT_EQ(source.layout(), FrameLayout::upright);

    FrameLog log;
    source.start(log.handler(), log.failureHandler());
    // Three times through the video.
    ASSERT_TRUE(log.waitFor([](const FrameLog& log) {
        auto frames = log.frames();
        return !frames.empty() && frames.back().sequence >= 3 * levelCount;
    }));
    source.stop();

    const auto frames = log.frames();
    for (const DeliveredFrame& frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(frame.sequence));
        // A busy capture thread may miss a frame, but what it sees is the video's frame of that
        // number: the video in order, again and again.
        EXPECT_EQ(frame.level, static_cast<int>(frame.sequence % levelCount));
        EXPECT_EQ(frame.width, 160);
    }
    // Never faster than the video's rate (a loaded machine may well be slower).
    const auto& first = frames.front();
    const auto& last = frames.back();
    // For sequences 0 to 15 that is 15 / 20 = 0.75 s, so at least 0.6 s must pass; the 0.8 allows
    // for timer slack.
    const auto expected = std::chrono::duration<double>((last.sequence - first.sequence) / videoRate);
    EXPECT_GE(last.arrival - first.arrival, expected * 0.8);
    EXPECT_FALSE(log.failed());
}

TEST_F(FileCamera, RepeatsAnImageAsAStillScene)
{
    FileCameraSource source(testing::testDataPath("astronaut.png"));
    ASSERT_TRUE(source.hasDevice());
    EXPECT_EQ(source.kind(), FileCameraSource::Kind::image);
    EXPECT_EQ(source.frameRate(), FileCameraSource::stillFrameRate);

    FrameLog log;
    source.start(log.handler(), log.failureHandler());
    ASSERT_TRUE(log.waitFor([](const FrameLog& log) { return log.frames().size() >= 3; }));
    source.stop();
    for (const DeliveredFrame& frame : log.frames()) {
        // A still image is delivered at the image's own size, 512 by 512.
        EXPECT_EQ(frame.width, 512);
        EXPECT_EQ(frame.height, 512);
    }
    // Started again, it numbers its frames from the start.
    FrameLog again;
    source.start(again.handler(), again.failureHandler());
    ASSERT_TRUE(again.waitFor([](const FrameLog& log) { return !log.frames().empty(); }));
    source.stop();
    // A second start begins again at sequence 0 and does not continue the earlier count.
    EXPECT_EQ(again.frames().front().sequence, 0u);
}

struct DecodedSize {
    const char* codec;
    cv::Size file;
    cv::Size delivered;
    friend void PrintTo(const DecodedSize& size, std::ostream* out)
    {
        *out << size.codec << " " << size.file << " -> " << size.delivered;
    }
};

// The fixture's folder and console with a size case as parameter.
class FileCameraDecoding : public FileCamera, public ::testing::WithParamInterface<DecodedSize> {};

TEST_P(FileCameraDecoding, DecodesOnlyTheMotionJpegFramesAnalysedAndAsSmallAsDetectionAllows)
{
    const DecodedSize& size = GetParam();
    const auto path = directory.path() / "sized.avi";
    {
        const char* c = size.codec;
        // The writer is destroyed at the end of the block, which finishes the file before
        // FileCameraSource opens it.
        cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc(c[0], c[1], c[2], c[3]), videoRate,
                               size.file);
        ASSERT_TRUE(writer.isOpened());
        for (int level : greyLevels)
            writer.write(cv::Mat(size.file, CV_8UC3, cv::Scalar::all(level)));
    }
    FileCameraSource source(path);
    ASSERT_TRUE(source.hasDevice());
    // The source reports the file's size, whatever size it decodes at.
    EXPECT_EQ(source.width(), size.file.width);
    EXPECT_EQ(source.height(), size.file.height);

    FrameLog log;
    source.start(log.handler(), log.failureHandler());
    ASSERT_TRUE(log.waitFor([](const FrameLog& log) { return log.frames().size() >= 3; }));
    source.stop();
    for (const DeliveredFrame& frame : log.frames()) {
        // For example, 1920x1080 Motion JPEG arrives at 480x270, a quarter each way, since 270 is
        // still at least 180. 640x480 stops at half, 320x240, since a quarter would give 120
        // lines; 320x240 stays whole.
        EXPECT_EQ(frame.width, size.delivered.width);
        EXPECT_EQ(frame.height, size.delivered.height);
        // The picture is the video's frame of that number, however small it was decoded.
        EXPECT_EQ(frame.level, static_cast<int>(frame.sequence % levelCount));
    }
    // Motion JPEG at 20 fps: only every second frame is decoded, as ten a second are analysed.
    if (std::string(size.codec) == "MJPG") {
        // At 20 frames a second only every second frame is decoded, so every delivered sequence is
        // even.
        for (const DeliveredFrame& frame : log.frames())
            EXPECT_EQ(frame.sequence % 2, 0u) << frame.sequence;
    }
}

// Motion JPEG keeps a shorter side of at least 180 lines; another codec is decoded whole.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileCameraDecoding,
    ::testing::Values(DecodedSize{"MJPG", {1280, 720}, {320, 180}}, DecodedSize{"MJPG", {640, 480}, {320, 240}},
                      DecodedSize{"MJPG", {1920, 1080}, {480, 270}}, DecodedSize{"MJPG", {320, 240}, {320, 240}},
                      DecodedSize{"mp4v", {1280, 720}, {1280, 720}}));

// make builds the file in the fixture's folder and returns the path to open.
struct UnusableFile {
    const char* name;
    std::function<std::filesystem::path(const std::filesystem::path& directory)> make;
    friend void PrintTo(const UnusableFile& file, std::ostream* out) { *out << file.name; }
};

class FileThatIsNoCamera : public FileCamera, public ::testing::WithParamInterface<UnusableFile> {};

TEST_P(FileThatIsNoCamera, LeavesNoDeviceAndSaysSo)
{
    const auto path = GetParam().make(directory.path());
    FileCameraSource source(path);
    EXPECT_FALSE(source.hasDevice());
    EXPECT_EQ(source.kind(), std::nullopt);
    // The message names the file's path and that face tracking has no camera.
    EXPECT_THAT(console.lines(), ::testing::Contains(AllOf(HasSubstr("Camera file " + path.string()),
                                                           HasSubstr("face tracking has no camera"))));
    FrameLog log;
    // Starting a source without a device delivers no frame and reports no failure.
    source.start(log.handler(), log.failureHandler());
    source.stop();
    EXPECT_TRUE(log.frames().empty());
    EXPECT_FALSE(log.failed());
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileThatIsNoCamera,
    ::testing::Values(
        UnusableFile{"missing", [](const std::filesystem::path& directory) { return directory / "missing.avi"; }},
        UnusableFile{"directory", [](const std::filesystem::path& directory) { return directory; }},
        UnusableFile{"empty", [](const std::filesystem::path& directory) {
                         // Creates a zero-byte file.
                         std::ofstream(directory / "empty.avi");
                         return directory / "empty.avi";
                     }},
        UnusableFile{"text", [](const std::filesystem::path& directory) {
                         std::ofstream(directory / "notes.mp4") << "These are notes, not a video.\n";
                         return directory / "notes.mp4";
                     }},
        UnusableFile{"image header only", [](const std::filesystem::path& directory) {
                         // An image header with nothing after it.
                         std::ofstream(directory / "cut.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
                         return directory / "cut.png";
                     }}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may not contain spaces, so "image header only" becomes image_header_only.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(FileCamera, AVideoThatGoesAwayFailsLikeAnUnpluggedCamera)
{
    const auto path = writeGreyVideo();
    FileCameraSource source(path);
    ASSERT_TRUE(source.hasDevice());
    // The file opened while it existed; removing it before start makes the source report a failure
    // and deliver nothing.
    std::filesystem::remove(path);

    FrameLog log;
    source.start(log.handler(), log.failureHandler());
    EXPECT_TRUE(log.waitFor([](const FrameLog& log) { return log.failed(); }));
    source.stop();
    EXPECT_TRUE(log.frames().empty());
}

TEST_F(FileCamera, CountsAsAGrantedCameraWhenItOpens)
{
    // useCameraFile returns whether the file opened.
    ASSERT_TRUE(useCameraFile(writeGreyVideo()));
    auto access = makeCameraAccess();
    EXPECT_EQ(access->authorizationStatus(), CameraAuthorization::authorized);
    std::optional<bool> granted;
    // The answer arrives before requestAccess returns, so granted is already set on the next line.
    access->requestAccess([&](bool answer) { granted = answer; });
    EXPECT_EQ(granted, true);
    auto camera = makeFaceTrackingCamera();
    ASSERT_NE(dynamic_cast<FileCameraSource*>(camera.source.get()), nullptr);
    // No orientation is attached, so frames are analysed as recorded.
    EXPECT_EQ(camera.orientation, nullptr) << "a file's frames stand as recorded";

    // A file that does not open is no camera at all, never the device's camera instead.
    EXPECT_FALSE(useCameraFile(directory.path() / "missing.avi"));
    // After a file that does not open, access is restricted and the camera has no device.
    EXPECT_EQ(makeCameraAccess()->authorizationStatus(), CameraAuthorization::restricted);
    EXPECT_FALSE(makeFaceTrackingCamera().source->hasDevice());
}

}  // namespace
}  // namespace quorvilander::linux_host
