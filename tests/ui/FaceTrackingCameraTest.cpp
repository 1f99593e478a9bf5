// Face tracking end to end in the real app: a video made from the test portrait plays as the camera
// (`--camera=`), and the page's own text, measured by the web engine, follows the face.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <opencv2/videoio.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "browser/FontSizeManager.h"
#include "browser/WebContentViewController.h"
#include "facetracking/CameraGestureRecognizer.h"
#include "facetracking/FaceDistance.h"
#include "linux/app/QuorvilanderApplication.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "linux/camera/OpenCvFrames.h"
#include "linux/screens/GtkWebContentView.h"
#include "linux/ui/GtkWindowHost.h"
#include "linux/ui/NamedImages.h"
#include "linux/webkit/ReaderView.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"
#include "support/PortraitFrames.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;
using linux_host::QuorvilanderApplication;

// One face size of the video and the offsets the band table gives it. The sides are in pixels of
// the 360-line video; on the 1080-line scale the detector measures them at about 396, 780 and 880
// pixels (areas near 157,000, 610,000 and 780,000), each well inside its band, and each step
// between neighbours moves the area by more than the recognizer's threshold.
struct FaceSize {
    const char* name;
    double side;
    int bigFontFar;
    int bigFontNear;
};
constexpr FaceSize smallFace{"small", 125, 15, -8};
constexpr FaceSize mediumFace{"medium", 245, 0, 8};
constexpr FaceSize largeFace{"large", 285, -5, 12};

constexpr double videoFrameRate = 10;
constexpr int framesPerFace = 10;
constexpr int framesWithoutFace = 5;
const cv::Size videoSize{640, 360};
// The face comes near and goes away again, out of view between sizes.
const std::vector<FaceSize> facePath{smallFace, mediumFace, largeFace, mediumFace, smallFace};

// The offsets the page must show, in order, while the video plays once.
std::vector<int> expectedOffsets(bool bigFontNear)
{
    std::vector<int> offsets;
    for (const FaceSize& face : facePath)
        offsets.push_back(bigFontNear ? face.bigFontNear : face.bigFontFar);
    return offsets;
}

// Writes the video: each face size for a second, with a second half of the portrait's suit and
// no face after each.
void writeFaceVideo(const std::filesystem::path& path)
{
    const cv::Mat portrait = testing::loadPortrait(testing::testDataPath("astronaut.png"));
    cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                           videoFrameRate, videoSize);
    ASSERT_TRUE(writer.isOpened()) << "cannot write " << path;
    const cv::Mat nobody = testing::facelessFrame(portrait, videoSize);
    for (const FaceSize& face : facePath) {
        const cv::Mat frame = testing::portraitFrame(portrait, videoSize, face.side);
        for (int i = 0; i < framesPerFace; ++i)
            writer.write(frame);
        for (int i = 0; i < framesWithoutFace; ++i)
            writer.write(nobody);
    }
}

// The face area the app's detector finds in each face shot of the video as the camera decodes it,
// and nothing in the frames between.
std::vector<std::int64_t> measuredFaceAreas(const std::filesystem::path& path)
{
    cv::VideoCapture capture(path.string(), cv::CAP_FFMPEG);
    EXPECT_TRUE(capture.isOpened());
    linux_host::OpenCvFaceDetector detector;
    std::vector<std::int64_t> areas;
    cv::Mat image;
    for (int index = 0; capture.read(image); ++index) {
        const int shot = index / (framesPerFace + framesWithoutFace);
        const bool faceShown = index % (framesPerFace + framesWithoutFace) < framesPerFace;
        auto faces = detector.featuresInImage(linux_host::videoFrameFromMat(image, index), ImageOrientation::up);
        if (!faceShown) {
            EXPECT_THAT(faces, ::testing::IsEmpty()) << "frame " << index << " has nobody in it";
            continue;
        }
        EXPECT_EQ(faces.size(), 1u) << "frame " << index;
        if (faces.size() == 1 && static_cast<std::size_t>(shot) == areas.size())
            areas.push_back(faceArea(faces.front()));
    }
    return areas;
}

// A page that records its own text size whenever it changes: the computed font size of a sample
// of 40-pixel text (large enough that even the smallest step stays above the engine's smallest font) and its width, as the engine lays it out.
constexpr const char* samplePage = R"(<!DOCTYPE html>
<html><head><title>Sample</title></head><body>
<p><span id="sample" style="display: inline-block; font-size: 40px; white-space: nowrap">Readable words</span></p>
<script>
window.seenSizes = [];
const sample = document.getElementById('sample');
new ResizeObserver(() => {
  const size = parseFloat(getComputedStyle(sample).fontSize);
  const width = sample.getBoundingClientRect().width;
  const last = window.seenSizes[window.seenSizes.length - 1];
  if (!last || Math.abs(last.width - width) > 0.5)
    window.seenSizes.push({size: size, width: width});
}).observe(sample);
</script>
</body></html>)";

struct SeenSize {
    double fontSize;
    double width;
};

class FaceTrackingWithFileCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::requireDisplay();
        SettingsManager& settings = SettingsManager::shared();
        settings.userDefaults.setBool(settings.sawTutorialKey, true);
        settings.userDefaults.setBool(settings.enableFacialTrackingKey, true);
        settings.userDefaults.setBool(settings.bigFontNearKey, false);
    }

    // Runs the app as `quorvilander ARGUMENTS...` in this process; `body` runs on its main loop once
    // the window is on screen, and the app quits after it.
    void runApp(const std::vector<std::string>& arguments, const std::function<void()>& body)
    {
        std::vector<std::string> words{"quorvilander"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        struct Pending {
            QuorvilanderApplication* app;
            std::function<void()> body;
        } pending{&app, body};
        g_idle_add_once(+[](gpointer data) {
            auto* pending = static_cast<Pending*>(data);
            GtkWindow* window = nullptr;
            if (testing::runUntil([&] {
                    window = pending->app->window();
                    return window && gtk_widget_get_mapped(GTK_WIDGET(window));
                })) {
                // A phone's window.
                EXPECT_TRUE(testing::resizeWindowContent(window, 360, 720));
                pending->body();
            }
            else
                ADD_FAILURE() << "the window did not come up";
            pending->app->quit();
        }, &pending);
        app.run(static_cast<int>(words.size()), argv.data());
    }

    std::shared_ptr<WebContentViewController> page() const
    {
        return std::dynamic_pointer_cast<WebContentViewController>(app.windowHost()->rootViewController());
    }
    linux_host::GtkWebContentView* view() const
    {
        return dynamic_cast<linux_host::GtkWebContentView*>(page()->view());
    }
    std::string buttonImage() const { return linux_host::namedImageShown(view()->fontOptionsButtonImage()); }
    std::string panelStatus() const { return gtk_label_get_label(view()->faceTrackingPanel().statusLabel()); }

    void openFaceTrackingPanel()
    {
        g_action_group_activate_action(view()->actions(), "font-options", nullptr);
        EXPECT_TRUE(testing::runUntil([&] { return view()->panelTopConstant(BottomPanel::faceTracking) == -225; }));
    }

    std::vector<SeenSize> seenSizes()
    {
        const std::string json = testing::evaluate(app.webView(), "window.seenSizes ? window.seenSizes.map(s => s.size + ' ' + s.width).join(';') : ''");
        std::vector<SeenSize> sizes;
        std::istringstream entries(json);
        for (std::string entry; std::getline(entries, entry, ';');) {
            SeenSize size{};
            std::istringstream(entry) >> size.fontSize >> size.width;
            sizes.push_back(size);
        }
        return sizes;
    }

    // The text-size offsets the page showed, in order, read from its computed font size.
    std::vector<int> seenOffsets()
    {
        const double percentPerStep = FontSizeManager::shared().defaultOffset();
        std::vector<int> offsets;
        for (const SeenSize& size : seenSizes()) {
            const double steps = (size.fontSize / sampleFontSize - 1) * 100 / percentPerStep;
            const int offset = static_cast<int>(std::lround(steps));
            // A size between steps is no offset the app sets.
            offsets.push_back(std::abs(steps - offset) < 0.05 ? offset : 1000);
        }
        return offsets;
    }

    static bool containsRun(const std::vector<int>& seen, const std::vector<int>& run, std::size_t from = 0)
    {
        if (from > seen.size())
            return false;
        return std::search(seen.begin() + static_cast<std::ptrdiff_t>(from), seen.end(), run.begin(), run.end()) != seen.end();
    }

    // Runs the main loop until the page has shown the run of offsets (from the `from`th size it
    // recorded on), checking on every turn of the loop that the button and the panel agree about
    // the face. Each face found and lost on the way is counted.
    bool waitForRun(const std::vector<int>& run, std::size_t from = 0)
    {
        auto nextRead = std::chrono::steady_clock::now();
        bool found = false;
        testing::runUntil([&] {
            watchFace();
            if (std::chrono::steady_clock::now() < nextRead)
                return false;
            nextRead = std::chrono::steady_clock::now() + 200ms;
            found = containsRun(seenOffsets(), run, from);
            return found;
        }, 60s);
        return found;
    }

    void watchFace()
    {
        const bool buttonSeesFace = buttonImage() == "faceRecognitionON";
        const bool panelSeesFace = panelStatus() == "Face in view";
        if (buttonSeesFace != panelSeesFace)
            ++disagreements;
        if (buttonSeesFace && !faceSeen)
            ++facesFound;
        if (!buttonSeesFace && faceSeen)
            ++facesLost;
        faceSeen = buttonSeesFace;
    }

    static constexpr double sampleFontSize = 40;

    testing::IsolatedXdg xdg;
    testing::TempDir files;
    testing::LocalHttpServer server;
    QuorvilanderApplication app{QuorvilanderApplication::Instance::separate};
    bool faceSeen = false;
    int facesFound = 0;
    int facesLost = 0;
    int disagreements = 0;
};

TEST_F(FaceTrackingWithFileCamera, ThePageTextFollowsTheFaceInTheVideoAndNearOrFarTurnsItRound)
{
    const auto video = files.path() / "face.avi";
    writeFaceVideo(video);
    // The video shows what it is meant to: one face per shot, each in the band the plan expects.
    const std::vector<std::int64_t> areas = measuredFaceAreas(video);
    ASSERT_EQ(areas.size(), facePath.size());
    for (std::size_t shot = 0; shot < facePath.size(); ++shot) {
        SCOPED_TRACE(std::string(facePath[shot].name) + " face, area " + std::to_string(areas[shot]));
        EXPECT_EQ(valueForArea(areas[shot], false), facePath[shot].bigFontFar);
        EXPECT_EQ(valueForArea(areas[shot], true), facePath[shot].bigFontNear);
        if (shot > 0)
            EXPECT_GE(std::llabs(areas[shot] - areas[shot - 1]), minimumAreaChange);
    }
    ASSERT_FALSE(HasFailure());
    server.route("/sample", {200, "text/html; charset=utf-8", samplePage, {}});

    runApp({"--camera=" + video.string(), server.url("/sample")}, [&] {
        ASSERT_TRUE(page());
        ASSERT_TRUE(testing::runUntil([&] { return !seenSizes().empty(); }, 30s)) << "the sample page did not load";
        openFaceTrackingPanel();

        // Large text when the face is far: the text shrinks as the face comes near and grows back.
        ASSERT_TRUE(waitForRun(expectedOffsets(false)))
            << "far: " << ::testing::PrintToString(seenOffsets());
        // The width of the text grows and shrinks with it (the sizes are not only computed).
        const std::vector<SeenSize> sizes = seenSizes();
        for (std::size_t i = 1; i < sizes.size(); ++i)
            EXPECT_NEAR(sizes[i].width / sizes[i - 1].width, sizes[i].fontSize / sizes[i - 1].fontSize, 0.04) << "size " << i;

        // The user wants the large text when near: the same video now gives the other column.
        const std::size_t flippedAt = seenOffsets().size();
        gtk_toggle_button_set_active(view()->faceTrackingPanel().segment(0), TRUE);
        EXPECT_TRUE(SettingsManager::shared().userDefaults.boolForKey(SettingsManager::shared().bigFontNearKey));
        ASSERT_TRUE(waitForRun(expectedOffsets(true), flippedAt))
            << "near: " << ::testing::PrintToString(seenOffsets());

        ASSERT_TRUE(testing::runUntil([&] { return panelStatus() == "Face in view"; }, 30s));
        testing::waitForPaint(GTK_WIDGET(app.window()));
        testing::saveScreenshot(GTK_WIDGET(app.window()), "page-face-tracking-face-in-view");

        // The face went out of view between sizes: the button and the panel followed it together.
        EXPECT_GE(facesFound, 4);
        EXPECT_GE(facesLost, 4);
        EXPECT_EQ(disagreements, 0);
        // And the page never showed a size the band table does not give.
        EXPECT_THAT(seenOffsets(), ::testing::Each(::testing::AnyOf(-8, -5, 0, 8, 12, 15)));
    });
}

TEST_F(FaceTrackingWithFileCamera, TheFacesDistanceSizesTheReaderViewAsItSizesThePage)
{
    const auto video = files.path() / "face.avi";
    writeFaceVideo(video);
    std::ifstream article(testing::testDataPath("reader/cluttered-article.html"));
    std::stringstream html;
    html << article.rdbuf();
    server.route("/article", {200, "text/html; charset=utf-8", html.str(), {}});

    runApp({"--camera=" + video.string(), server.url("/article")}, [&] {
        ASSERT_TRUE(page());
        linux_host::ReaderView* reader = view()->readerView();
        ASSERT_TRUE(reader);
        ASSERT_TRUE(testing::runUntil([&] { return reader->isReadable(); }, 30s)) << "the article did not load";
        g_action_group_activate_action(view()->actions(), "reader", nullptr);
        ASSERT_TRUE(testing::runUntil([&] { return reader->state() == linux_host::ReaderView::State::reader; }, 20s));

        // The offsets the reader's text shows, read from the computed size of its paragraphs (the
        // template sets 18 px at 100 %), each new one once.
        constexpr double readerFontSize = 18;
        const double percentPerStep = FontSizeManager::shared().defaultOffset();
        std::vector<int> shown;
        const std::vector<int> expected = expectedOffsets(false);
        testing::runUntil([&] {
            const std::string text = testing::evaluate(
                reader->readerWebView(), "parseFloat(getComputedStyle(document.querySelector('.reader-content p')).fontSize)",
                "face-test");
            if (!text.empty()) {
                const double steps = (std::stod(text) / readerFontSize - 1) * 100 / percentPerStep;
                const int offset = static_cast<int>(std::lround(steps));
                if (std::abs(steps - offset) < 0.05 && (shown.empty() || shown.back() != offset))
                    shown.push_back(offset);
            }
            testing::runFor(150ms);
            return containsRun(shown, expected);
        }, 60s);
        EXPECT_TRUE(containsRun(shown, expected)) << ::testing::PrintToString(shown);
        EXPECT_EQ(reader->state(), linux_host::ReaderView::State::reader);
    });
}

TEST_F(FaceTrackingWithFileCamera, TheCameraRestsWhileTheWindowIsHidden)
{
    testing::RecordingConsole console;
    const auto video = files.path() / "face.avi";
    writeFaceVideo(video);
    auto linesStartingWith = [&](const std::string& start) {
        auto lines = console.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); });
    };
    auto measurements = [&] { return linesStartingWith("RawValue: "); };

    runApp({"--camera=" + video.string()}, [&] {
        CameraGestureRecognizer& recognizer = CameraGestureRecognizer::shared();
        ASSERT_TRUE(testing::runUntil([&] { return measurements() > 0; }, 30s)) << "no face was measured";
        EXPECT_FALSE(recognizer.isCameraHeld());

        const auto resumedBefore = linesStartingWith("Camera resumed");
        gtk_widget_set_visible(GTK_WIDGET(app.window()), FALSE);
        EXPECT_TRUE(recognizer.isCameraHeld());
        EXPECT_EQ(linesStartingWith("Camera paused while the app cannot be seen"), 1);
        EXPECT_TRUE(recognizer.isCaptureRunning()) << "the page's capture stands, only the camera rests";
        // What was analysed before the hold may still reach the main loop; after that, nothing.
        testing::runFor(500ms);
        const auto measuredWhileShown = measurements();
        testing::runFor(2s);
        EXPECT_EQ(measurements(), measuredWhileShown);

        gtk_widget_set_visible(GTK_WIDGET(app.window()), TRUE);
        EXPECT_TRUE(testing::runUntil([&] { return !recognizer.isCameraHeld(); }));
        EXPECT_EQ(linesStartingWith("Camera resumed"), resumedBefore + 1);
        EXPECT_TRUE(testing::runUntil([&] { return measurements() > measuredWhileShown; }, 30s))
            << "the camera did not come back with the window";
    });
}

TEST_F(FaceTrackingWithFileCamera, ACameraFileThatCannotBeOpenedLeavesTheAppRunningWithoutACamera)
{
    testing::RecordingConsole console;
    const auto missing = files.path() / "missing.avi";
    runApp({"--camera=" + missing.string()}, [&] {
        ASSERT_TRUE(page()) << "the page did not open";
        EXPECT_TRUE(testing::runUntil([&] {
            return webkit_web_view_get_estimated_load_progress(app.webView()) >= 1.0 && !webkit_web_view_is_loading(app.webView());
        })) << "the start page did not load";
        EXPECT_EQ(buttonImage(), "faceRecognitionOFF");
        openFaceTrackingPanel();
        EXPECT_EQ(panelStatus(), "No camera found");
        // The engine draws the loaded page a moment later; the picture is for the eye only.
        testing::runFor(1500ms);
        testing::waitForPaint(GTK_WIDGET(app.window()));
        testing::saveScreenshot(GTK_WIDGET(app.window()), "page-face-tracking-no-camera");
    });
    auto lines = console.lines();
    EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("Camera file " + missing.string())));
}

TEST_F(FaceTrackingWithFileCamera, WithoutTheCameraModuleTheAppStartsAndFindsNoCamera)
{
    testing::RecordingConsole console;
    const auto absent = files.path() / "libquorvilander-camera.so";
    setenv("QUORVILANDER_CAMERA_MODULE", absent.c_str(), 1);
    const auto video = files.path() / "face.avi";
    writeFaceVideo(video);
    runApp({"--camera=" + video.string()}, [&] {
        ASSERT_TRUE(page()) << "the page did not open";
        EXPECT_FALSE(CameraGestureRecognizer::shared().hasCamera());
        openFaceTrackingPanel();
        EXPECT_EQ(panelStatus(), "No camera found");
    });
    unsetenv("QUORVILANDER_CAMERA_MODULE");
    EXPECT_THAT(console.lines(), ::testing::Contains(::testing::AllOf(
                                     ::testing::HasSubstr("camera module could not be loaded"),
                                     ::testing::HasSubstr(absent.string()))));
}

}  // namespace
}  // namespace quorvilander
