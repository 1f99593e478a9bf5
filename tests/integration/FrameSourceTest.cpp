#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "facetracking/CameraGestureRecognizer.h"
#include "linux/camera/ImageFileFrameSource.h"
#include "linux/camera/LatestFrameDelivery.h"
#include "linux/camera/OpenCvCameraSource.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"
#include "support/Polling.h"
#include "support/PortraitFrames.h"
#include "support/TestEnvironment.h"

namespace quorvilander::linux_host {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using ::testing::ElementsAre;

std::string currentThreadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Records which frames it was given and on which thread, taking its time over each, and answers
// with one face on even frames and none on odd ones.
class SlowRecordingDetector final : public FaceDetector {
public:
    explicit SlowRecordingDetector(std::chrono::milliseconds delay, std::shared_ptr<FaceDetector> inner = nullptr)
        : delay_(delay), inner_(std::move(inner)) {}

    std::vector<FaceRect> featuresInImage(const VideoFrame& frame, ImageOrientation orientation) override
    {
        std::this_thread::sleep_for(delay_);
        std::vector<FaceRect> faces;
        if (inner_)
            faces = inner_->featuresInImage(frame, orientation);
        else if (frame.sequence % 2 == 0)
            faces.push_back({600, 600});
        std::lock_guard lock(mutex_);
        sequences_.push_back(frame.sequence);
        threads_.push_back(currentThreadName());
        return faces;
    }
    std::vector<std::uint64_t> sequences() const
    {
        std::lock_guard lock(mutex_);
        return sequences_;
    }
    std::vector<std::string> threads() const
    {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    bool saw(std::uint64_t sequence) const
    {
        auto seen = sequences();
        return std::find(seen.begin(), seen.end(), sequence) != seen.end();
    }
    void forget()
    {
        std::lock_guard lock(mutex_);
        sequences_.clear();
        threads_.clear();
    }

private:
    const std::chrono::milliseconds delay_;
    const std::shared_ptr<FaceDetector> inner_;
    mutable std::mutex mutex_;
    std::vector<std::uint64_t> sequences_;
    std::vector<std::string> threads_;
};

class RecognizerOnImageFiles : public ::testing::Test {
protected:
    // Small frames, so that reading them takes next to no time.
    std::vector<std::filesystem::path> writeFrames(int count)
    {
        std::vector<std::filesystem::path> files;
        for (int index = 0; index < count; ++index) {
            files.push_back(directory.path() / ("frame" + std::to_string(index) + ".png"));
            cv::imwrite(files.back().string(), cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(index * 10)));
        }
        return files;
    }

    testing::TempDir directory;
    testing::ManualMainQueue mainQueue;
    testing::RecordingConsole console;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    std::shared_ptr<testing::RecordingRecognizerDelegate> delegate = std::make_shared<testing::RecordingRecognizerDelegate>();
};

TEST_F(RecognizerOnImageFiles, ASlowDetectorSeesTheLatestFrameNotABacklog)
{
    constexpr int frameCount = 12;
    auto source = std::make_shared<ImageFileFrameSource>(writeFrames(frameCount), 10ms);
    auto detector = std::make_shared<SlowRecordingDetector>(60ms);
    CameraGestureRecognizer recognizer({source, detector, {}});
    recognizer.delegate = delegate;

    for (int run = 0; run < 2; ++run) {
        recognizer.startCapture();
        ASSERT_TRUE(recognizer.isCaptureRunning());
        ASSERT_TRUE(eventually([&] { return detector->saw(frameCount - 1); }));
        recognizer.stopCapture();
        EXPECT_FALSE(recognizer.isCaptureRunning());

        const std::vector<std::uint64_t> seen = detector->sequences();
        SCOPED_TRACE(::testing::PrintToString(seen));
        // Each run begins with the first frame and ends with the last one; in between, frames that
        // came while the detector was busy were dropped, never worked through late.
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_EQ(seen.back(), frameCount - 1u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
        EXPECT_LT(seen.size(), frameCount / 2u);
        EXPECT_THAT(detector->threads(), ::testing::Each(std::string(captureQueueLabel.substr(0, 15))));

        // Every analysed frame reaches the main loop, in order, and nothing after the stop.
        EXPECT_EQ(mainQueue.drain(), static_cast<int>(seen.size()));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(detector->sequences().size(), seen.size());
        EXPECT_EQ(mainQueue.drain(), 0);
        detector->forget();
    }
    // Frame 11 (odd) had no face, so each run ends with the face lost.
    ASSERT_FALSE(delegate->calls.empty());
    EXPECT_EQ(delegate->calls.front(), "foundFace");
    EXPECT_EQ(delegate->calls.back(), "lostFace");
}

TEST_F(RecognizerOnImageFiles, RealDetectorFindsTheFaceAndLosesIt)
{
    const cv::Mat portrait = testing::loadPortrait(testing::testDataPath("astronaut.png"));
    const std::vector<std::filesystem::path> files{directory.path() / "far.png", directory.path() / "near.png",
                                                   directory.path() / "blank.png"};
    cv::imwrite(files[0].string(), testing::portraitFrame(portrait, {1280, 720}, 300));
    cv::imwrite(files[1].string(), testing::portraitFrame(portrait, {1280, 720}, 600));
    cv::imwrite(files[2].string(), testing::blankFrame({1280, 720}));
    auto detector = std::make_shared<SlowRecordingDetector>(0ms, std::make_shared<OpenCvFaceDetector>());
    CameraGestureRecognizer recognizer({std::make_shared<ImageFileFrameSource>(files, 100ms), detector, {}});
    recognizer.delegate = delegate;

    recognizer.startCapture();
    ASSERT_TRUE(eventually([&] { return detector->saw(2); }));
    recognizer.stopCapture();
    mainQueue.drain();
    // The middle frame may be dropped on a busy machine; the first and the last never are.
    ASSERT_GE(delegate->calls.size(), 3u);
    EXPECT_THAT(std::vector(delegate->calls.begin(), delegate->calls.begin() + 2), ElementsAre("foundFace", "gotValue 15"));
    EXPECT_EQ(delegate->calls.back(), "lostFace");
    EXPECT_FALSE(recognizer.isTrackingFace());
}

TEST_F(RecognizerOnImageFiles, ImagesThatCannotBeReadAreSkipped)
{
    std::vector<std::filesystem::path> files = writeFrames(2);
    files.insert(files.begin() + 1, directory.path() / "missing.png");
    ImageFileFrameSource source(files, 1ms);
    std::mutex mutex;
    std::vector<std::uint64_t> seen;
    source.start(
        [&](const VideoFrame& frame) {
            std::this_thread::sleep_for(20ms);
            std::lock_guard lock(mutex);
            seen.push_back(frame.sequence);
        },
        [] { ADD_FAILURE() << "files never fail"; });
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return !seen.empty() && seen.back() == 2;
    }));
    source.stop();
    EXPECT_THAT(console.lines(), ::testing::Contains("Cannot read the image " + files[1].string()));
}

// A reader stuck in its device (opening it, or waiting for a frame) until the test lets it go.
// It writes down when it opens and closes the device, and offers one frame once let go.
class StuckReader {
public:
    LatestFrameDelivery::Reader reader(int name)
    {
        return [this, name](std::stop_token, const LatestFrameDelivery::Offer& offer) {
            note("open " + std::to_string(name));
            {
                std::unique_lock lock(mutex_);
                released_.wait(lock, [&] { return free_; });
            }
            offer(VideoFrame{});
            note("close " + std::to_string(name));
            return LatestFrameDelivery::ReaderEnd::finished;
        };
    }
    void letGo()
    {
        std::lock_guard lock(mutex_);
        free_ = true;
        released_.notify_all();
    }
    // Lets the reader go once the time has passed, unless the test did before.
    void letGoAfter(std::chrono::milliseconds time)
    {
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, time, [&] { return free_; });
        free_ = true;
        released_.notify_all();
    }
    bool isFree()
    {
        std::lock_guard lock(mutex_);
        return free_;
    }
    std::vector<std::string> log()
    {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    void note(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        log_.push_back(line);
    }
    std::mutex mutex_;
    std::condition_variable released_;
    bool free_ = false;
    std::vector<std::string> log_;
};

TEST(FrameDelivery, StopsWithoutWaitingForAStuckReaderAndTheNextReaderWaitsForIt)
{
    StuckReader stuck;
    std::atomic<int> frames{0};
    // Lets the reader go after a while in any case, so that a stop that waits for it cannot hang.
    std::thread rescue([&] { stuck.letGoAfter(5s); });
    {
        LatestFrameDelivery delivery;
        delivery.start(stuck.reader(1), [&](const VideoFrame&) { ++frames; }, nullptr);
        ASSERT_TRUE(eventually([&] { return !stuck.log().empty(); }));
        delivery.stop();
        EXPECT_FALSE(stuck.isFree()) << "the stop waited for the reader";

        // Started again at once: the new reader opens only once the old one has closed.
        delivery.start(stuck.reader(2), [&](const VideoFrame&) { ++frames; }, nullptr);
        std::this_thread::sleep_for(100ms);
        EXPECT_THAT(stuck.log(), ElementsAre("open 1"));
        stuck.letGo();
        ASSERT_TRUE(eventually([&] { return stuck.log().size() == 4; }));
        EXPECT_THAT(stuck.log(), ElementsAre("open 1", "close 1", "open 2", "close 2"));
        // The old reader's frame went nowhere; the running start's frame was handed over.
        EXPECT_TRUE(eventually([&] { return frames == 1; }));
        delivery.stop();
    }
    rescue.join();
    EXPECT_EQ(frames, 1);
}

TEST(FrameDelivery, DestroyingTheDeliveryWaitsForItsReaders)
{
    StuckReader stuck;
    std::thread rescue;
    {
        LatestFrameDelivery delivery;
        delivery.start(stuck.reader(1), [](const VideoFrame&) {}, nullptr);
        ASSERT_TRUE(eventually([&] { return !stuck.log().empty(); }));
        delivery.stop();
        rescue = std::thread([&] { stuck.letGoAfter(200ms); });
    }
    // The reader may use what its owner holds until it ends: it has ended by now.
    EXPECT_THAT(stuck.log(), ElementsAre("open 1", "close 1"));
    rescue.join();
}

// A reader offering a numbered frame every millisecond for `duration`, as a fast camera would.
LatestFrameDelivery::Reader fastReader(std::chrono::milliseconds duration)
{
    return [duration](std::stop_token stop, const LatestFrameDelivery::Offer& offer) {
        const auto end = std::chrono::steady_clock::now() + duration;
        for (std::uint64_t sequence = 0; std::chrono::steady_clock::now() < end; ++sequence) {
            VideoFrame frame;
            frame.sequence = sequence;
            offer(frame);
            if (!LatestFrameDelivery::sleepFor(stop, 1ms))
                break;
        }
        return LatestFrameDelivery::ReaderEnd::finished;
    };
}

TEST(FrameDelivery, HandsOverTheNewestFrameAtMostAtTheAnalysisRate)
{
    struct Case {
        double rate;
        std::size_t fewest;
        std::size_t most;
    };
    // Over one second of frames every millisecond: at 10 a second, no more than 10 (and the first
    // one at once); with no limit, many more (a loaded machine may hand over fewer).
    for (const Case& each : {Case{LatestFrameDelivery::analysisRate, 3, 11}, Case{0, 50, 1000}}) {
        SCOPED_TRACE(each.rate);
        std::mutex mutex;
        std::vector<std::uint64_t> handled;
        LatestFrameDelivery delivery;
        delivery.start(
            fastReader(1s),
            [&](const VideoFrame& frame) {
                std::lock_guard lock(mutex);
                handled.push_back(frame.sequence);
            },
            nullptr, each.rate);
        std::this_thread::sleep_for(1s);
        delivery.stop();
        std::lock_guard lock(mutex);
        EXPECT_GE(handled.size(), each.fewest);
        EXPECT_LE(handled.size(), each.most);
        // Always the newest: frames in between are dropped, never handed over late or twice.
        EXPECT_TRUE(std::is_sorted(handled.begin(), handled.end()));
        EXPECT_EQ(std::adjacent_find(handled.begin(), handled.end()), handled.end());
        if (each.rate > 0 && handled.size() > 2) {
            EXPECT_GT(handled[2] - handled[1], 20u) << "frames in between were not dropped";
        }
    }
}

TEST(Camera, ThatDoesNotExistStartsNothing)
{
    testing::ManualMainQueue mainQueue;
    for (const char* node : {"/dev/video-that-does-not-exist", "/dev/null"}) {
        auto camera = std::make_shared<OpenCvCameraSource>(node);
        EXPECT_FALSE(camera->hasDevice()) << node;
        CameraGestureRecognizer recognizer({camera, std::make_shared<OpenCvFaceDetector>(), {}});
        recognizer.startCapture();
        EXPECT_FALSE(recognizer.isCaptureRunning()) << node;
        recognizer.stopCapture();
        EXPECT_EQ(mainQueue.drain(), 0);
    }
}

TEST(Camera, PrefersTheOneThatFacesTheUser)
{
    const VideoCaptureDevice rear{"/dev/video0", "Rear camera"};
    const VideoCaptureDevice front{"/dev/video2", "ov5640 FRONT sensor"};
    const VideoCaptureDevice laptop{"/dev/video4", "Integrated Camera: Integrated C"};
    EXPECT_EQ(preferredFrontCamera({rear, front, laptop})->node, front.node);
    EXPECT_EQ(preferredFrontCamera({laptop, rear})->node, laptop.node);
    EXPECT_FALSE(preferredFrontCamera({}).has_value());
}

}  // namespace
}  // namespace quorvilander::linux_host
