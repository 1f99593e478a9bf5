// Face detection cost on one core, and the time from a frame entering the detector to the
// delegate call on the main loop.

#include <benchmark/benchmark.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <opencv2/core.hpp>

#include "../tests/support/PortraitFrames.h"
#include "facetracking/CameraGestureRecognizer.h"
#include "linux/camera/BlazeFaceDetector.h"
#include "linux/camera/LatestFrameDelivery.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "linux/camera/OpenCvFrames.h"
#include "linux/services/GLibMainQueue.h"
#include "platform/Console.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {

using Clock = std::chrono::steady_clock;

// Loaded once through a function-local static and shared by every benchmark in this binary, so
// decoding the PNG never lands inside a timed loop.
const cv::Mat& portrait()
{
    static const cv::Mat image = testing::loadPortrait(std::string(QUORVILANDER_TESTDATA) + "/astronaut.png");
    return image;
}

// A 1280x720 frame with the face at reading distance: 600 lines on the 1080-line scale, an area
// in the second band of the table.
VideoFrame readingDistanceFrame()
{
    // On the 720-line frame the face spans 600 * 720 / 1080 = 400 lines; the frame carries
    // sequence 0.
    return linux_host::videoFrameFromMat(testing::portraitFrame(portrait(), {1280, 720}, 600 * 720 / 1080.0), 0);
}

// Times one detector on a frame at reading distance, counting the faces it finds.
template <typename Detector>
void timeDetection(benchmark::State& state, Detector& detector)
{
    // The frame is built before the loop, so each iteration times only `featuresInImage`.
    const VideoFrame frame = readingDistanceFrame();
    std::size_t found = 0;
    for (auto _ : state) {
        auto faces = detector.featuresInImage(frame, ImageOrientation::up);
        // Only the last iteration's count survives; every iteration sees the same frame.
        found = faces.size();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(found);
}

void detectOnOneCore(benchmark::State& state, std::filesystem::path cascade)
{
    // One OpenCV thread keeps detection on one core, matching the process CPU time the
    // registrations ask for.
    cv::setNumThreads(1);
    linux_host::OpenCvFaceDetector detector(std::move(cascade));
    // A cascade file that fails to load skips the benchmark instead of timing a detector that
    // finds nothing.
    if (!detector.load()) {
        state.SkipWithError("cascade not loaded");
        return;
    }
    timeDetection(state, detector);
}

// The fallback detector as the app builds it.
void BM_DetectFace1280x720(benchmark::State& state)
{
    detectOnOneCore(state, linux_host::defaultFaceCascadePath());
}

// The face model, the app's detector where it is installed.
void BM_DetectFaceWithModel1280x720(benchmark::State& state)
{
    cv::setNumThreads(1);
    linux_host::BlazeFaceDetector detector;
    if (!detector.load()) {
        state.SkipWithError("face model not installed");
        return;
    }
    timeDetection(state, detector);
}
// Nine repetitions reported as aggregates only; process CPU time counts every thread the detector
// might use.
BENCHMARK(BM_DetectFaceWithModel1280x720)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK(BM_DetectFace1280x720)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();

// The other frontal-face cascades of the system's OpenCV data, with the same tuning, for the choice.
BENCHMARK_CAPTURE(detectOnOneCore, haarDefault, "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml")
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(detectOnOneCore, haarAlt, "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml")
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(detectOnOneCore, haarAlt2, "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml")
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(detectOnOneCore, lbpImproved, "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml")
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();

// A frame source that offers one frame each time the benchmark asks, alternating a face and
// an empty frame so that every frame makes the recognizer call its delegate.
class SteppedFrameSource final : public FrameSource {
public:
    // The face frame keeps sequence 0 and the blank frame gets sequence 1; offers alternate
    // between them.
    SteppedFrameSource() : frames_{readingDistanceFrame(), linux_host::videoFrameFromMat(testing::blankFrame({1280, 720}), 1)} {}
    bool hasDevice() const override { return true; }
    FrameLayout layout() const override { return FrameLayout::upright; }
    void start(FrameHandler onFrame, FailureHandler onFailure) override
    {
        delivery_.start(
            [this](std::stop_token stop, const linux_host::LatestFrameDelivery::Offer& offer) {
                // `index` counts the frames offered so far, so `index % 2` picks face, blank, face
                // and so on.
                for (std::size_t index = 0;; ++index) {
                    std::unique_lock lock(mutex_);
                    // `pending_` counts `next()` calls not yet answered, and each one releases
                    // exactly one offer; the wait returns false only when a stop is requested
                    // first, which ends the reader.
                    if (!asked_.wait(lock, stop, [this] { return pending_ > 0; }))
                        return linux_host::LatestFrameDelivery::ReaderEnd::finished;
                    --pending_;
                    // The lock is dropped before `offer`, so a `next()` from the benchmark thread
                    // never waits on the delivery.
                    lock.unlock();
                    offer(frames_[index % 2]);
                }
            },
            std::move(onFrame), std::move(onFailure));
    }
    void stop() override { delivery_.stop(); }
    void next()
    {
        {
            std::lock_guard lock(mutex_);
            ++pending_;
        }
        // The notify comes after the lock is released, so the woken reader need not block on the
        // mutex again.
        asked_.notify_one();
    }

private:
    const VideoFrame frames_[2];
    std::mutex mutex_;
    std::condition_variable_any asked_;
    int pending_ = 0;
    linux_host::LatestFrameDelivery delivery_;
};

// Stamps the moment a frame enters detection.
class StampingDetector final : public FaceDetector {
public:
    std::vector<FaceRect> featuresInImage(const VideoFrame& frame, ImageOrientation orientation) override
    {
        // Detection runs on the delivery's thread while the benchmark thread reads the stamp,
        // hence an atomic holding the raw steady-clock count.
        entered.store(Clock::now().time_since_epoch().count());
        return inner.featuresInImage(frame, orientation);
    }
    linux_host::OpenCvFaceDetector inner;
    std::atomic<Clock::rep> entered{0};
};

class StampingDelegate final : public CameraGestureRecognizerDelegate {
public:
    void foundFace() override { stamp(); }
    void lostFace() override { stamp(); }
    void gotValue(int) override {}
    // Stamped when the recognizer reports a found or lost face; the benchmark thread reads
    // `called` once `calls` changes.
    void stamp() { called = Clock::now(); ++calls; }
    Clock::time_point called;
    int calls = 0;
};

class SilentConsole final : public Console {
public:
    void printLine(std::string_view) override {}
};

void BM_FrameToDelegateOnTheMainLoop(benchmark::State& state)
{
    cv::setNumThreads(1);
    SilentConsole console;
    setConsole(&console);
    linux_host::GLibMainQueue glibQueue;
    // The GLib queue is installed before the recognizer exists, so the work it posts runs inside
    // `g_main_context_iteration` below.
    setMainQueue(&glibQueue);
    InMemoryPreferencesStore store;
    SettingsManager settings(store);
    SettingsManager::ScopedShared sharedSettings(settings);

    auto source = std::make_shared<SteppedFrameSource>();
    auto detector = std::make_shared<StampingDetector>();
    // The load result is not checked here.
    detector->inner.load();
    auto delegate = std::make_shared<StampingDelegate>();
    {
        // The recognizer lives in this block so it is destroyed before the main context is
        // drained.
        CameraGestureRecognizer recognizer({source, detector, {}});
        recognizer.delegate = delegate;
        recognizer.startCapture();
        for (auto _ : state) {
            const int before = delegate->calls;
            // Each alternating frame flips between face and no face, so one `next()` is awaited as
            // one delegate call.
            source->next();
            // A blocking iteration sleeps until a source is ready instead of spinning.
            while (delegate->calls == before)
                g_main_context_iteration(nullptr, TRUE);
            // Rebuilds the time point from the count stored by `StampingDetector`.
            const Clock::time_point entered{Clock::duration(detector->entered.load())};
            // The manual time runs from detector entry to the delegate, leaving out the wait for
            // `next()` and the frame's queueing before detection.
            state.SetIterationTime(std::chrono::duration<double>(delegate->called - entered).count());
        }
        recognizer.stopCapture();
    }
    // Drains what is still pending without blocking, before the main queue is unset.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    setMainQueue(nullptr);
    setConsole(nullptr);
}
// With manual time, the reported milliseconds are the entry-to-delegate spans set above, not the
// loop's wall time.
BENCHMARK(BM_FrameToDelegateOnTheMainLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace quorvilander

BENCHMARK_MAIN();
