// The cost of watching: the whole capture path (reading and decoding the camera's frames,
// converting them, detecting the face on the newest one) while a 30 fps camera runs, as a share of
// one core. The camera is a file camera playing a 1280x720 video of the test portrait whose face
// comes near and goes away, so that the measurement needs no camera device.

#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <thread>

#include "../tests/support/PortraitFrames.h"
#include "linux/camera/FileCameraSource.h"
#include "linux/camera/FaceDetectorChoice.h"
#include "platform/Console.h"

namespace quorvilander {
namespace {

constexpr double cameraRate = 30;
const cv::Size cameraSize{1280, 720};

double processCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

class QuietConsole final : public Console {
public:
    void printLine(std::string_view) override {}
};

// Three seconds of video: the face grows from arm's length to reading distance and back, as a
// phone's camera would see it, in the codec named by `fourcc` (MJPG is what USB cameras send).
std::filesystem::path writeCameraVideo(const std::string& name, int fourcc)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(path))
        return path;
    const cv::Mat portrait = testing::loadPortrait(std::string(QUORVILANDER_TESTDATA) + "/astronaut.png");
    cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG, fourcc, cameraRate, cameraSize);
    const int frames = static_cast<int>(3 * cameraRate);
    for (int index = 0; index < frames; ++index) {
        const double phase = static_cast<double>(index) / frames;
        const double lines = 300 + 600 * (phase < 0.5 ? phase * 2 : (1 - phase) * 2);
        writer.write(testing::portraitFrame(portrait, cameraSize, lines * cameraSize.height / 1080.0));
    }
    return path;
}

// Runs the file camera with the app's detector on the newest frame, at the delivery's analysis
// rate, for a few seconds of wall time and reports the process's CPU time over that time.
void capturePath(benchmark::State& state, const std::string& name, int fourcc, bool detect)
{
    QuietConsole quiet;
    setConsole(&quiet);
    const auto video = writeCameraVideo(name, fourcc);
    linux_host::FileCameraSource camera(video);
    // The detector the app chooses: the face model, or the cascade where the model is missing.
    const std::shared_ptr<FaceDetector> detector = linux_host::makeFaceDetector();
    if (!camera.hasDevice() || !detector) {
        state.SkipWithError("no video or no detector");
        setConsole(nullptr);
        return;
    }
    constexpr auto measured = std::chrono::seconds(6);
    std::atomic<std::uint64_t> analysed{0};
    std::atomic<std::uint64_t> lastSequence{0};
    for (auto _ : state) {
        camera.start(
            [&](const VideoFrame& frame) {
                if (detect)
                    benchmark::DoNotOptimize(detector->featuresInImage(frame, ImageOrientation::up));
                ++analysed;
                lastSequence = frame.sequence;
            },
            [] {});
        // The first second opens the file and warms the caches; it is not counted.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::uint64_t analysedBefore = analysed;
        const std::uint64_t sequenceBefore = lastSequence;
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(measured);
        const double cpu = processCpuSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        camera.stop();
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_one_core"] = 100 * cpu / wall;
        state.counters["frames_per_second_delivered"] = static_cast<double>(lastSequence - sequenceBefore) / wall;
        state.counters["frames_per_second_analysed"] = static_cast<double>(analysed - analysedBefore) / wall;
    }
    setConsole(nullptr);
}

void detectOnOneThread()
{
    cv::setNumThreads(1);
}

BENCHMARK_CAPTURE(capturePath, mjpeg_1280x720_30fps, "quorvilander-camera-bench.avi",
                  cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), true)
    ->Setup([](const benchmark::State&) { detectOnOneThread(); })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// The share of reading and decoding alone, without the detector.
BENCHMARK_CAPTURE(capturePath, mjpeg_1280x720_30fps_decode_only, "quorvilander-camera-bench.avi",
                  cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), false)
    ->Setup([](const benchmark::State&) { detectOnOneThread(); })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quorvilander

BENCHMARK_MAIN();
