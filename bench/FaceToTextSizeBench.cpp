// The time from a camera frame that shows the face nearer or farther to the page's text size
// changing: a camera delivering 30 frames a second through the app's frame delivery (newest
// frame, at most ten analyses a second), the app's face detector, the recognizer, the font size
// manager and a WebKitGTK page, whose zoom level is watched. The face jumps between arm's length
// and reading distance every half second; each jump is one sample, timed from the first frame
// that shows it. Needs a display (xvfb-run -a bin/bench-FaceToTextSizeBench). Prints the median.

#include <gtk/gtk.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <vector>

#include "../tests/support/PortraitFrames.h"
#include "browser/FontSizeManager.h"
#include "facetracking/CameraGestureRecognizer.h"
#include "linux/camera/FaceDetectorChoice.h"
#include "linux/camera/LatestFrameDelivery.h"
#include "linux/camera/OpenCvFrames.h"
#include "linux/services/GLibMainQueue.h"
#include "linux/webkit/WebKitView.h"
#include "platform/Console.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int jumps = 40;
constexpr int framesPerJump = 15;

class SilentConsole final : public Console {
public:
    void printLine(std::string_view) override {}
};

// A 30 fps camera whose face jumps between two distances every `framesPerJump` frames; it
// stamps the first frame of each jump.
class JumpingCamera final : public FrameSource {
public:
    JumpingCamera()
    {
        const cv::Mat portrait = testing::loadPortrait(std::string(QUORVILANDER_TESTDATA) + "/astronaut.png");
        // Arm's length (300 lines) and reading distance (900 lines) on a 1280x720 frame.
        frames_[0] = linux_host::videoFrameFromMat(testing::portraitFrame(portrait, {1280, 720}, 300 * 720 / 1080.0), 0);
        frames_[1] = linux_host::videoFrameFromMat(testing::portraitFrame(portrait, {1280, 720}, 900 * 720 / 1080.0), 0);
    }
    bool hasDevice() const override { return true; }
    FrameLayout layout() const override { return FrameLayout::upright; }
    void start(FrameHandler onFrame, FailureHandler onFailure) override
    {
        delivery_.start(
            [this](std::stop_token stop, const linux_host::LatestFrameDelivery::Offer& offer) {
                auto next = Clock::now();
                for (std::uint64_t sequence = 0; !stop.stop_requested(); ++sequence) {
                    const int jump = static_cast<int>(sequence / framesPerJump);
                    VideoFrame frame = frames_[jump % 2];
                    frame.sequence = sequence;
                    if (sequence % framesPerJump == 0) {
                        std::lock_guard lock(mutex_);
                        jumpTimes_.push_back(Clock::now());
                    }
                    offer(frame);
                    next += std::chrono::microseconds(33333);
                    if (!linux_host::LatestFrameDelivery::sleepFor(
                            stop, std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now())))
                        break;
                }
                return linux_host::LatestFrameDelivery::ReaderEnd::finished;
            },
            std::move(onFrame), std::move(onFailure));
    }
    void stop() override { delivery_.stop(); }
    std::vector<Clock::time_point> jumpTimes() const
    {
        std::lock_guard lock(mutex_);
        return jumpTimes_;
    }

private:
    VideoFrame frames_[2];
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> jumpTimes_;
    linux_host::LatestFrameDelivery delivery_;
};

// The page's part, as the browser page does it: the value goes to the font size manager.
class PageDelegate final : public CameraGestureRecognizerDelegate {
public:
    void foundFace() override {}
    void lostFace() override {}
    void gotValue(int value) override
    {
        lastValueAt = Clock::now();
        FontSizeManager::shared().setCurrentFontOffset(value);
    }
    Clock::time_point lastValueAt;
};

bool iterateUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = 10s)
{
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

}  // namespace
}  // namespace quorvilander

int main()
{
    using namespace quorvilander;
    if (!gtk_init_check()) {
        std::fputs("bench-FaceToTextSizeBench needs a display: run it under xvfb-run\n", stderr);
        return 1;
    }
    cv::setNumThreads(1);
    SilentConsole console;
    setConsole(&console);
    linux_host::GLibMainQueue glibQueue;
    setMainQueue(&glibQueue);
    InMemoryPreferencesStore store;
    SettingsManager settings(store);
    SettingsManager::ScopedShared sharedSettings(settings);
    FontSizeManager fonts(settings, DeviceIdiom::tablet);
    FontSizeManager::ScopedShared sharedFonts(fonts);

    auto view = std::make_shared<linux_host::WebKitView>();
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 800, 600);
    gtk_window_set_child(window, GTK_WIDGET(view->webView()));
    gtk_window_present(window);
    bool loaded = false;
    g_signal_connect(view->webView(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
        if (event == WEBKIT_LOAD_FINISHED)
            *static_cast<bool*>(done) = true;
    }), &loaded);
    std::string page = "<!DOCTYPE html><html><body>";
    for (int paragraph = 0; paragraph < 50; ++paragraph)
        page += "<p>The quick brown fox jumps over the lazy dog, again and again, to fill a page of text.</p>";
    page += "</body></html>";
    webkit_web_view_load_html(view->webView(), page.c_str(), "http://127.0.0.1/");
    if (!iterateUntil([&] { return loaded; })) {
        std::fputs("the page did not load\n", stderr);
        return 1;
    }
    fonts.setWebView(view);

    auto camera = std::make_shared<JumpingCamera>();
    const std::shared_ptr<FaceDetector> detector = linux_host::makeFaceDetector();
    auto delegate = std::make_shared<PageDelegate>();
    std::vector<double> delays;
    std::vector<double> toValue;
    {
        CameraGestureRecognizer recognizer({camera, detector, {}});
        recognizer.delegate = delegate;
        recognizer.startCapture();
        // Each change of the page's zoom is timed from the latest jump: the pipeline answers well
        // within the half second between jumps. The first sight of the face sets no size (the
        // recognizer waits for the area to move), so the first change answers the second jump.
        double zoom = webkit_web_view_get_zoom_level(view->webView());
        while (camera->jumpTimes().size() < static_cast<std::size_t>(jumps)) {
            if (!iterateUntil([&] { return webkit_web_view_get_zoom_level(view->webView()) != zoom; }, 2s))
                continue;
            const auto now = Clock::now();
            zoom = webkit_web_view_get_zoom_level(view->webView());
            const auto jumpedAt = camera->jumpTimes().back();
            delays.push_back(std::chrono::duration<double, std::milli>(now - jumpedAt).count());
            toValue.push_back(std::chrono::duration<double, std::milli>(delegate->lastValueAt - jumpedAt).count());
        }
        recognizer.stopCapture();
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    gtk_window_destroy(window);
    setMainQueue(nullptr);
    setConsole(nullptr);
    if (delays.empty()) {
        std::puts("no change of the text size was seen");
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    std::sort(toValue.begin(), toValue.end());
    std::printf("frame showing the face nearer or farther -> page zoom changed, %zu changes over %d jumps:\n", delays.size(), jumps);
    std::printf("  median %.1f ms, 10th percentile %.1f ms, 90th percentile %.1f ms\n", delays[delays.size() / 2],
                delays[delays.size() / 10], delays[delays.size() * 9 / 10]);
    std::printf("  of which frame -> the recognizer's value on the main loop: median %.1f ms, 90th percentile %.1f ms\n",
                toValue[toValue.size() / 2], toValue[toValue.size() * 9 / 10]);
    return 0;
}
