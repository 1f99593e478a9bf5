/*
 * Runs the face-model detector end to end on the test portrait, which is scaled and turned into
 * 1280x720 frames. The tests check that one face is found at its placed centre and size, and that
 * no face is found on blank, noise or faceless frames. They check grey and BGRA input, sensor
 * frames lying turned, and a middle-square view that carries over between calls for small faces.
 * They also check agreement with the cascade on the distance band, and that unusable frames give
 * nothing. makeFaceDetector is checked to fall back to the cascade with console lines when the
 * model cannot load. Tests needing the model file skip when it is absent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "facetracking/FaceDistance.h"
#include "linux/camera/BlazeFaceDetector.h"
#include "linux/camera/FaceDetectorChoice.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "linux/camera/OpenCvFrames.h"
#include "support/Fakes.h"
#include "support/PortraitFrames.h"
#include "support/TestEnvironment.h"

namespace quorvilander::linux_host {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

const cv::Size hd{1280, 720};

// The test portrait turned by `degrees` about its face and scaled so that the face is `lines`
// high on the 1080-line scale, in the middle of a 1280x720 frame.
cv::Mat portraitAt(const cv::Mat& portrait, double lines, double degrees = 0)
{
    // The wanted face height is first brought from the reference scale to this frame's 720 rows.
    // It is then divided by the portrait's own face side, so the portrait's face ends up that many
    // rows high.
    const double scale = lines * hd.height / referenceFrameLines / testing::portraitFaceSide;
    cv::Mat placement = cv::getRotationMatrix2D(testing::portraitFaceCentre, degrees, scale);
    // getRotationMatrix2D turns and scales about the face centre, which leaves that centre where
    // it was. Adding this offset then moves it to the frame's middle, (640, 360).
    placement.at<double>(0, 2) += hd.width / 2.0 - testing::portraitFaceCentre.x;
    placement.at<double>(1, 2) += hd.height / 2.0 - testing::portraitFaceCentre.y;
    cv::Mat frame;
    // Parts of the frame the portrait does not cover repeat its edge pixels instead of being left
    // black.
    cv::warpAffine(portrait, frame, placement, hd, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return frame;
}

class FaceModel : public ::testing::Test {
protected:
    // The portrait is loaded once for the whole suite and shared by every test through the static
    // member.
    static void SetUpTestSuite() { portrait = testing::loadPortrait(testing::testDataPath("astronaut.png")); }

    void SetUp() override
    {
        // A missing model file skips the test rather than failing it. Once the file exists, load()
        // must succeed.
        if (!std::filesystem::exists(defaultFaceModelPath()))
            GTEST_SKIP() << "the face model is not installed (scripts/setup.sh fetches it): " << defaultFaceModelPath();
        ASSERT_TRUE(detector.load());
    }

    static inline cv::Mat portrait;
    // Declared before the detector, so it is constructed first and is already in place while the
    // detector is made and loaded.
    testing::RecordingConsole console;
    BlazeFaceDetector detector;
};

struct PlacedFace {
    double lines;
    double degrees;
    friend std::ostream& operator<<(std::ostream& out, const PlacedFace& face)
    {
        return out << "face " << face.lines << " lines turned " << face.degrees;
    }
};

class FaceModelFinds : public FaceModel, public ::testing::WithParamInterface<PlacedFace> {};

TEST_P(FaceModelFinds, OneFaceWhereItIsAndAboutAsLargeAsItIs)
{
    const cv::Mat frame = portraitAt(portrait, GetParam().lines, GetParam().degrees);
    const std::vector<cv::Rect2d> faces = detector.detectInPixels(frame, ImageOrientation::up);
    ASSERT_EQ(faces.size(), 1u);
    // The box's centre must lie within a quarter of the face side of the frame's middle. Its
    // height must lie within a quarter of the side, where side is the placed face height in this
    // frame's pixels.
    const cv::Point2d centre = (faces[0].tl() + faces[0].br()) * 0.5;
    const double side = GetParam().lines * hd.height / referenceFrameLines;
    EXPECT_NEAR(centre.x, hd.width / 2.0, side / 4);
    EXPECT_NEAR(centre.y, hd.height / 2.0, side / 4);
    EXPECT_NEAR(faces[0].height, side, side * 0.25);
}

// Arm's length to reading distance, upright and turned by up to 30 degrees either way.
INSTANTIATE_TEST_SUITE_P(StrongCases, FaceModelFinds,
                         ::testing::Values(PlacedFace{300, 0}, PlacedFace{450, 0}, PlacedFace{600, 0}, PlacedFace{750, 0},
                                           PlacedFace{900, 0}, PlacedFace{600, 30}, PlacedFace{600, -30},
                                           PlacedFace{450, 15}, PlacedFace{750, -15}));

TEST_F(FaceModel, FindsNobodyOnBlankNoisyOrFacelessFrames)
{
    cv::Mat noise(hd, CV_8UC3);
    // A fixed RNG state gives the same noise frame on every run.
    cv::theRNG().state = 7;
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    for (const cv::Mat& frame : {testing::blankFrame(hd), cv::Mat(hd, CV_8UC3, cv::Scalar::all(0)), noise,
                                 testing::facelessFrame(portrait, hd)}) {
        EXPECT_THAT(detector.detectInPixels(frame, ImageOrientation::up), IsEmpty());
        // Each frame is also tried through the middle-square view, which must find nothing either.
        EXPECT_THAT(detector.detectInPixels(frame, ImageOrientation::up, BlazeFaceDetector::View::middleSquare), IsEmpty());
    }
}

TEST_F(FaceModel, ReadsGreyAndBgraFramesAndTurnsSensorFramesUpright)
{
    const cv::Mat frame = portraitAt(portrait, 600);
    cv::Mat grey, bgra, lying;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(frame, bgra, cv::COLOR_BGR2BGRA);
    EXPECT_EQ(detector.detectInPixels(grey, ImageOrientation::up).size(), 1u);
    EXPECT_EQ(detector.detectInPixels(bgra, ImageOrientation::up).size(), 1u);

    // Sensor frames lying a quarter or a half turn: turned upright they are the upright frame, and
    // the face is found where it is in the upright picture.
    const auto upright = detector.detectInPixels(frame, ImageOrientation::up);
    ASSERT_EQ(upright.size(), 1u);
    const std::pair<cv::RotateFlags, ImageOrientation> turns[] = {
        {cv::ROTATE_90_COUNTERCLOCKWISE, ImageOrientation::right},
        {cv::ROTATE_90_CLOCKWISE, ImageOrientation::left},
        {cv::ROTATE_180, ImageOrientation::down}};
    // A frame turned counterclockwise is reported as lying right, and a clockwise one as lying
    // left. The detector must return the box in upright-picture coordinates, within 8 pixels of
    // the upright frame's box.
    for (const auto& [lie, turn] : turns) {
        cv::rotate(frame, lying, lie);
        const auto faces = detector.detectInPixels(lying, turn);
        ASSERT_EQ(faces.size(), 1u) << static_cast<int>(turn);
        EXPECT_NEAR(faces[0].x, upright[0].x, 8) << static_cast<int>(turn);
        EXPECT_NEAR(faces[0].y, upright[0].y, 8) << static_cast<int>(turn);
        EXPECT_NEAR(faces[0].width, upright[0].width, 8) << static_cast<int>(turn);
    }
}

TEST_F(FaceModel, LooksThroughTheMiddleSquareForAFaceTooSmallForTheWholeFrame)
{
    // A seventh of the frame's height: too small on the whole frame shrunk to 128 pixels.
    const VideoFrame small = videoFrameFromMat(portraitAt(portrait, 160), 0);
    // The first call on the small face finds nothing. The detector keeps state between calls, so
    // the same frame on the next call is searched through the middle square and the face is found.
    // Its height comes out near 0.96 of the placed 160 lines, within a quarter.
    EXPECT_THAT(detector.featuresInImage(small, ImageOrientation::up), IsEmpty());
    const auto found = detector.featuresInImage(small, ImageOrientation::up);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].height, 160 * 0.96, 160 * 0.25);
    // Found that way, it is looked for that way on the next frame.
    EXPECT_EQ(detector.featuresInImage(small, ImageOrientation::up).size(), 1u);

    // A face that came near is measured on the whole frame from the next frame on, and the same
    // as there from then on.
    const VideoFrame near = videoFrameFromMat(portraitAt(portrait, 900), 0);
    // The first call after the face comes near still finds it. From the following call on, the
    // height equals the whole-frame box scaled to the reference scale, round(h *
    // referenceFrameLines / 720).
    ASSERT_EQ(detector.featuresInImage(near, ImageOrientation::up).size(), 1u);
    const auto measured = detector.featuresInImage(near, ImageOrientation::up);
    ASSERT_EQ(measured.size(), 1u);
    const auto whole = detector.detectInPixels(matFromVideoFrame(near).value(), ImageOrientation::up);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(measured[0].height, std::round(whole[0].height * referenceFrameLines / hd.height));
}

TEST_F(FaceModel, PutsReadingDistanceInTheSameBandAsTheCascade)
{
    OpenCvFaceDetector cascade;
    ASSERT_TRUE(cascade.load());
    for (double lines : {300.0, 450.0, 600.0, 750.0, 900.0}) {
        SCOPED_TRACE(::testing::Message() << lines << " lines");
        const VideoFrame frame = videoFrameFromMat(portraitAt(portrait, lines), 0);
        // A fresh detector for each size, so middle-square state from an earlier size cannot
        // change how this face is measured.
        BlazeFaceDetector fresh;
        const auto byModel = fresh.featuresInImage(frame, ImageOrientation::up);
        const auto byCascade = cascade.featuresInImage(frame, ImageOrientation::up);
        ASSERT_EQ(byModel.size(), 1u);
        ASSERT_EQ(byCascade.size(), 1u);
        const std::int64_t modelArea = faceArea(byModel[0]);
        const std::int64_t cascadeArea = faceArea(byCascade[0]);
        // The two draw a face's box a little differently (the model's grows faster with the face);
        // what matters is the band.
        EXPECT_NEAR(static_cast<double>(modelArea) / cascadeArea, 1.0, 0.2);
        for (bool near : {false, true})
            EXPECT_EQ(valueForArea(modelArea, near), valueForArea(cascadeArea, near)) << modelArea << " vs " << cascadeArea;
    }
}

TEST_F(FaceModel, FindsNothingInFramesItCannotUse)
{
    // Rejected inputs are an empty VideoFrame, a float-typed image, a 1x1 image, and a 2000x1 grey
    // strip turned left.
    EXPECT_THAT(detector.featuresInImage(VideoFrame{}, ImageOrientation::up), IsEmpty());
    EXPECT_THAT(detector.detectInPixels(cv::Mat(720, 1280, CV_32FC3, cv::Scalar::all(0.5)), ImageOrientation::up), IsEmpty());
    EXPECT_THAT(detector.detectInPixels(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(9)), ImageOrientation::up), IsEmpty());
    EXPECT_THAT(detector.detectInPixels(cv::Mat(2000, 1, CV_8UC1, cv::Scalar::all(9)), ImageOrientation::left), IsEmpty());
}

TEST(FaceDetectorChoice, FallsBackToTheCascadeWithAConsoleLineWhenTheModelIsMissingOrDamaged)
{
    testing::TempDir directory;
    const auto damaged = directory.path() / "damaged.onnx";
    // A file holding plain text stands in for a damaged model, beside one that does not exist at
    // all.
    std::ofstream(damaged) << "not a network";
    for (const auto& model : {directory.path() / "missing.onnx", damaged}) {
        SCOPED_TRACE(model.string());
        testing::RecordingConsole console;
        const auto detector = makeFaceDetector(model, defaultFaceCascadePath());
        ASSERT_NE(detector, nullptr);
        EXPECT_NE(dynamic_cast<OpenCvFaceDetector*>(detector.get()), nullptr);
        // The first console line names the model file that failed, and the last names the cascade
        // taken instead.
        const auto lines = console.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_THAT(lines.back(), HasSubstr("LBP frontal-face cascade"));
        EXPECT_THAT(lines.front(), HasSubstr(model.string()));
        // The fallback finds the portrait's face.
        const cv::Mat portrait = testing::loadPortrait(testing::testDataPath("astronaut.png"));
        EXPECT_EQ(detector->featuresInImage(videoFrameFromMat(portraitAt(portrait, 600), 0), ImageOrientation::up).size(), 1u);
    }
    testing::RecordingConsole console;
    // When neither the model nor the cascade loads, no detector is returned and the console says
    // so.
    EXPECT_EQ(makeFaceDetector(directory.path() / "missing.onnx", directory.path() / "missing.xml"), nullptr);
    EXPECT_THAT(console.lines().back(), HasSubstr("none could be loaded"));
}

TEST(FaceDetectorChoice, TakesTheModelWhenItLoads)
{
    if (!std::filesystem::exists(defaultFaceModelPath()))
        GTEST_SKIP() << "the face model is not installed (scripts/setup.sh fetches it)";
    testing::RecordingConsole console;
    // With no arguments makeFaceDetector uses the default paths and picks the face model when it
    // loads.
    const auto detector = makeFaceDetector();
    EXPECT_NE(dynamic_cast<BlazeFaceDetector*>(detector.get()), nullptr);
    EXPECT_THAT(console.lines(), ::testing::Contains(HasSubstr("front-camera face model")));
}

}  // namespace
}  // namespace quorvilander::linux_host
