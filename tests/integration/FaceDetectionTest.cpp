/*
 * Checks the cascade detector on the test portrait placed at known sizes on canvases of several
 * shapes. A face must be found once, at its place, and measured on the reference scale from the
 * frame's shorter side, alike across cameras. Blank and faceless frames give nothing. Grey, BGRA
 * and padded-row frames are read. Frames lying turned are found only when tagged with the matching
 * orientation, including the one detectorOrientation gives for how a device is held. Malformed
 * frames give nothing, and so does a cascade that failed to load.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "facetracking/CaptureOrientation.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "linux/camera/OpenCvFrames.h"
#include "support/PortraitFrames.h"
#include "support/TestEnvironment.h"

namespace quorvilander::linux_host {
namespace {

using testing::blankFrame;
using testing::facelessFrame;
using testing::portraitFrame;

class FaceDetection : public ::testing::Test {
protected:
    static void SetUpTestSuite() { portrait = testing::loadPortrait(testing::testDataPath("astronaut.png")); }

    // The frame for a face of `faceLines` on the 1080-line scale.
    static cv::Mat frameWithFace(cv::Size canvas, double faceLines)
    {
        // faceLines is scaled by the canvas's shorter side, not its height. On 720x1280 a face of
        // 600 lines is therefore 600 * 720 / referenceFrameLines pixels, just as on 1280x720.
        return portraitFrame(portrait, canvas, faceLines * std::min(canvas.width, canvas.height) / referenceFrameLines);
    }

    static inline cv::Mat portrait;
    OpenCvFaceDetector detector;
};

struct SizeCase {
    cv::Size canvas;
    double faceLines;
    friend std::ostream& operator<<(std::ostream& out, const SizeCase& size)
    {
        return out << size.canvas.width << "x" << size.canvas.height << " face " << size.faceLines;
    }
};

class FaceAtSize : public FaceDetection, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FaceAtSize, IsFoundOnceWhereItIsAndMeasuredOnTheReferenceScale)
{
    const cv::Size canvas = GetParam().canvas;
    const cv::Mat frame = frameWithFace(canvas, GetParam().faceLines);

    // detectInPixels gives the box in canvas pixels. featuresInImage, on the same picture wrapped
    // as a VideoFrame, must give that box scaled to the reference scale.
    const std::vector<cv::Rect2d> inPixels = detector.detectInPixels(frame, ImageOrientation::up);
    ASSERT_EQ(inPixels.size(), 1u);
    const cv::Point2d centre = (inPixels[0].tl() + inPixels[0].br()) * 0.5;
    EXPECT_NEAR(centre.x, canvas.width / 2.0, inPixels[0].width / 4);
    EXPECT_NEAR(centre.y, canvas.height / 2.0, inPixels[0].height / 4);

    const std::vector<FaceRect> faces = detector.featuresInImage(videoFrameFromMat(frame, 0), ImageOrientation::up);
    ASSERT_EQ(faces.size(), 1u);
    // For example, on 640x480 a 200-pixel box becomes round(200 * referenceFrameLines / 480) in
    // the returned FaceRect.
    const double toReference = static_cast<double>(referenceFrameLines) / std::min(canvas.width, canvas.height);
    EXPECT_EQ(faces[0].width, std::round(inPixels[0].width * toReference));
    EXPECT_EQ(faces[0].height, std::round(inPixels[0].height * toReference));
    // The cascade's box is not the placed box, but it is close to it on any canvas.
    EXPECT_NEAR(faces[0].width, GetParam().faceLines, GetParam().faceLines * 0.25);
}

// Five face sizes on two landscape cameras, plus one portrait canvas and one full-HD canvas.
INSTANTIATE_TEST_SUITE_P(
    BandTableSizes, FaceAtSize,
    ::testing::Values(SizeCase{{1280, 720}, 300}, SizeCase{{1280, 720}, 450}, SizeCase{{1280, 720}, 600},
                      SizeCase{{1280, 720}, 750}, SizeCase{{1280, 720}, 900}, SizeCase{{640, 480}, 300},
                      SizeCase{{640, 480}, 450}, SizeCase{{640, 480}, 600}, SizeCase{{640, 480}, 750},
                      SizeCase{{640, 480}, 900}, SizeCase{{720, 1280}, 600}, SizeCase{{1920, 1080}, 600}));

TEST_F(FaceDetection, MeasuresTheSameFaceAlikeOnEveryCamera)
{
    // One face filling the same share of the frame's height, seen by three cameras.
    std::vector<double> widths;
    // The same face, 700 lines on each camera's scale, must be measured with no more than 15%
    // between the narrowest and widest width.
    for (cv::Size canvas : {cv::Size(1280, 720), cv::Size(640, 480), cv::Size(1920, 1080)}) {
        const auto faces = detector.featuresInImage(videoFrameFromMat(frameWithFace(canvas, 700), 0), ImageOrientation::up);
        ASSERT_EQ(faces.size(), 1u) << canvas;
        widths.push_back(faces[0].width);
    }
    const auto [narrowest, widest] = std::minmax_element(widths.begin(), widths.end());
    EXPECT_LT(*widest / *narrowest, 1.15) << ::testing::PrintToString(widths);
}

TEST_F(FaceDetection, FindsNobodyWhereThereIsNoFace)
{
    for (cv::Size canvas : {cv::Size(1280, 720), cv::Size(640, 480)}) {
        EXPECT_THAT(detector.featuresInImage(videoFrameFromMat(blankFrame(canvas), 0), ImageOrientation::up),
                    ::testing::IsEmpty());
        EXPECT_THAT(detector.featuresInImage(videoFrameFromMat(facelessFrame(portrait, canvas), 0), ImageOrientation::up),
                    ::testing::IsEmpty());
    }
}

TEST_F(FaceDetection, ReadsGreyBgraAndPaddedRows)
{
    const cv::Mat frame = frameWithFace({640, 480}, 600);
    cv::Mat grey, bgra;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(frame, bgra, cv::COLOR_BGR2BGRA);
    // A 700-wide buffer with a 640-wide view into it gives rows 2100 bytes apart. The detector has
    // to step by the stride, not by width * 3.
    cv::Mat wider(480, 700, CV_8UC3, cv::Scalar::all(0));
    frame.copyTo(wider(cv::Rect(0, 0, 640, 480)));
    const cv::Mat padded = wider(cv::Rect(0, 0, 640, 480));

    const VideoFrame frames[] = {videoFrameFromMat(grey, 0), videoFrameFromMat(bgra, 0), videoFrameFromMat(padded, 0)};
    EXPECT_EQ(frames[0].format, PixelFormat::gray8);
    EXPECT_EQ(frames[1].format, PixelFormat::bgra32);
    EXPECT_EQ(frames[2].stride, 700u * 3);
    for (const VideoFrame& each : frames)
        EXPECT_EQ(detector.featuresInImage(each, ImageOrientation::up).size(), 1u) << each.width << " stride " << each.stride;
}

struct TurnCase {
    ImageOrientation orientation;
    // How the upright picture lies in the sensor's frame.
    cv::RotateFlags lying;
};

class SensorFrame : public FaceDetection, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(SensorFrame, IsTurnedUprightBeforeDetection)
{
    cv::Mat lying;
    // The picture is turned before wrapping, so the detector must turn it back by the orientation
    // given. 640x480 turned a quarter becomes 480x640 with the same shorter side, so the measured
    // width should stay near 650.
    cv::rotate(frameWithFace({640, 480}, 650), lying, GetParam().lying);
    const auto faces = detector.featuresInImage(videoFrameFromMat(lying, 0), GetParam().orientation);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(faces[0].width, 650, 650 * 0.25);
}

INSTANTIATE_TEST_SUITE_P(Orientations, SensorFrame,
                         ::testing::Values(TurnCase{ImageOrientation::down, cv::ROTATE_180},
                                           TurnCase{ImageOrientation::right, cv::ROTATE_90_COUNTERCLOCKWISE},
                                           TurnCase{ImageOrientation::left, cv::ROTATE_90_CLOCKWISE}));

struct HeldCase {
    DeviceOrientation held;
    // How the user's face lies in the front camera's frame while the device is held so.
    cv::RotateFlags lying;
};

class FrontCameraHeldOtherwise : public FaceDetection, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(FrontCameraHeldOtherwise, FindsTheFaceOnlyOnceTheFrameIsTurnedByHowTheDeviceIsHeld)
{
    cv::Mat lying;
    cv::rotate(frameWithFace({480, 640}, 420), lying, GetParam().lying);
    const VideoFrame frame = videoFrameFromMat(lying, 0);
    // Tagged as detectorOrientation gives for how the device is held, the face is found. Tagged
    // up, the cascade finds nothing in the same lying frame.
    EXPECT_EQ(detector.featuresInImage(frame, detectorOrientation(FrameLayout::upright, GetParam().held)).size(), 1u);
    EXPECT_THAT(detector.featuresInImage(frame, ImageOrientation::up), ::testing::IsEmpty());
}

// A device turned a quarter clockwise, as its user sees it, turns the camera with it: the face
// lies a quarter clockwise in the frame.
INSTANTIATE_TEST_SUITE_P(Held, FrontCameraHeldOtherwise,
                         ::testing::Values(HeldCase{DeviceOrientation::landscapeRight, cv::ROTATE_90_CLOCKWISE},
                                           HeldCase{DeviceOrientation::landscapeLeft, cv::ROTATE_90_COUNTERCLOCKWISE},
                                           HeldCase{DeviceOrientation::portraitUpsideDown, cv::ROTATE_180}));

VideoFrame frameOver(std::shared_ptr<std::vector<std::uint8_t>> bytes, int width, int height, std::size_t stride,
                     PixelFormat format = PixelFormat::bgr24)
{
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.stride = stride;
    frame.format = format;
    frame.byteCount = bytes->size();
    // The aliasing shared_ptr points at the vector's bytes while sharing ownership of the vector,
    // so the pixels stay alive as long as any frame copy holds them.
    frame.pixels = std::shared_ptr<const std::uint8_t>(bytes, bytes->data());
    return frame;
}

TEST_F(FaceDetection, FindsNothingInFramesItCannotUse)
{
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(64 * 48 * 3, 90);
    VideoFrame cutShort = frameOver(bytes, 64, 48, 64 * 3);
    // 64 * 47 * 3 = 9024 bytes stands against the 9216 that 48 rows of 192 bytes need.
    cutShort.byteCount = 64 * 47 * 3;
    // The frames that must give nothing are these. Empty; 1x1; 16x9; zero width; negative height;
    // a 128-byte stride under the 192-byte row; a byte count a row short; unknown format 42;
    // 40000x40000 over a 9216-byte buffer; and 1<<20 wide with a stride beyond the buffer.
    const VideoFrame frames[] = {
        VideoFrame{},
        frameOver(bytes, 1, 1, 3),
        frameOver(bytes, 16, 9, 16 * 3),
        frameOver(bytes, 0, 48, 64 * 3),
        frameOver(bytes, 64, -48, 64 * 3),
        frameOver(bytes, 64, 48, 64 * 2),
        cutShort,
        frameOver(bytes, 64, 48, 64 * 3, static_cast<PixelFormat>(42)),
        frameOver(bytes, 40000, 40000, 40000 * 3),
        frameOver(bytes, 1 << 20, 1, std::size_t(1) << 22),
    };
    for (const VideoFrame& frame : frames)
        for (ImageOrientation orientation : {ImageOrientation::up, ImageOrientation::right, static_cast<ImageOrientation>(7)})
            EXPECT_THAT(detector.featuresInImage(frame, orientation), ::testing::IsEmpty())
                << frame.width << "x" << frame.height << " stride " << frame.stride;
}

TEST(FaceCascade, ThatCannotBeLoadedFindsNothing)
{
    // A cascade path that does not exist makes load() return false, and detection afterwards still
    // returns an empty list.
    OpenCvFaceDetector missing("/nonexistent/cascade.xml");
    EXPECT_FALSE(missing.load());
    const cv::Mat frame = blankFrame({320, 240});
    EXPECT_THAT(missing.featuresInImage(videoFrameFromMat(frame, 0), ImageOrientation::up), ::testing::IsEmpty());
}

}  // namespace
}  // namespace quorvilander::linux_host
