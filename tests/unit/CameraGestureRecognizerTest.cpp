/*
 * Tests the face-distance helpers and the CameraGestureRecognizer that turns face sizes into font
 * steps. The pure functions come first: they band a face area into a step for either preference
 * column, measure a face rectangle, and choose a detector orientation from how the device is held.
 * Next, the recognizer is fed frames directly and its delegate calls, console lines and state are
 * checked. The capture tests use fake camera parts and a manual main queue, so analysis and state
 * changes can be run apart. The last test covers the lazily built shared instance.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <thread>

#include "facetracking/CameraGestureRecognizer.h"
#include "facetracking/CaptureOrientation.h"
#include "facetracking/FaceDistance.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One band boundary, with the expected step for each column; operator<< names the case by its area
// in test output.
struct BandCase {
    std::int64_t area;
    int bigFontFar;
    int bigFontNear;
    friend std::ostream& operator<<(std::ostream& out, const BandCase& band) { return out << "area " << band.area; }
};

class ValueForArea : public ::testing::TestWithParam<BandCase> {};

TEST_P(ValueForArea, GivesTheBandOfBothColumns)
{
    const BandCase& band = GetParam();
    // false selects the far column and true the near one; the near column is the far column in
    // reverse order.
    EXPECT_EQ(valueForArea(band.area, false), band.bigFontFar);
    EXPECT_EQ(valueForArea(band.area, true), band.bigFontNear);
}

// Each band includes its upper bound: 250000 still gives 15 and 250001 gives 12. Above 250000 the
// bands are 150000 wide, and everything past 850000, up to int64 max, gives the outermost step.
INSTANTIATE_TEST_SUITE_P(Bounds, ValueForArea,
                         ::testing::Values(BandCase{0, 15, -8}, BandCase{250000, 15, -8}, BandCase{250001, 12, -5},
                                           BandCase{400000, 12, -5}, BandCase{400001, 8, 0}, BandCase{550000, 8, 0},
                                           BandCase{550001, 0, 8}, BandCase{700000, 0, 8}, BandCase{700001, -5, 12},
                                           BandCase{850000, -5, 12}, BandCase{850001, -8, 15},
                                           BandCase{std::numeric_limits<std::int64_t>::max(), -8, 15}));

struct AreaCase {
    FaceRect face;
    std::int64_t area;
    friend std::ostream& operator<<(std::ostream& out, const AreaCase& area)
    {
        return out << area.face.width << " x " << area.face.height;
    }
};

class FaceArea : public ::testing::TestWithParam<AreaCase> {};

// The product is truncated toward zero, so 10.9 x 10.9 = 118.81 gives 118. Zero, negative or NaN
// sides give 0, and a product past int64 max, including infinity, is clamped to int64 max.
TEST_P(FaceArea, TruncatesTowardZeroAndStaysInRange)
{
    EXPECT_EQ(faceArea(GetParam().face), GetParam().area);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, FaceArea,
    ::testing::Values(AreaCase{{500, 500}, 250000}, AreaCase{{10.9, 10.9}, 118}, AreaCase{{0, 700}, 0},
                      AreaCase{{-20, 30}, 0}, AreaCase{{std::nan(""), 30}, 0},
                      AreaCase{{1e10, 1e10}, std::numeric_limits<std::int64_t>::max()},
                      AreaCase{{std::numeric_limits<double>::infinity(), 1}, std::numeric_limits<std::int64_t>::max()}));

// For one way of holding the device, the orientation expected for a landscape-sensor frame and the
// one expected for an upright frame.
struct OrientationCase {
    DeviceOrientation held;
    ImageOrientation sensorFrame;
    ImageOrientation uprightFrame;
};

class HeldOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(HeldOrientation, TurnsLandscapeSensorFramesByTheTable)
{
    EXPECT_EQ(imageOrientationForDeviceOrientation(GetParam().held), GetParam().sensorFrame);
    EXPECT_EQ(detectorOrientation(FrameLayout::sensorLandscape, GetParam().held), GetParam().sensorFrame);
}

TEST_P(HeldOrientation, TurnsUprightFramesByTheDifferenceFromTheNaturalOrientation)
{
    EXPECT_EQ(uprightFrameOrientation(GetParam().held), GetParam().uprightFrame);
    EXPECT_EQ(detectorOrientation(FrameLayout::upright, GetParam().held), GetParam().uprightFrame);
}

// faceUp, faceDown and unknown expect the same orientations as portrait.
INSTANTIATE_TEST_SUITE_P(
    EveryWayOfHolding, HeldOrientation,
    ::testing::Values(OrientationCase{DeviceOrientation::landscapeLeft, ImageOrientation::down, ImageOrientation::right},
                      OrientationCase{DeviceOrientation::landscapeRight, ImageOrientation::up, ImageOrientation::left},
                      OrientationCase{DeviceOrientation::portraitUpsideDown, ImageOrientation::left, ImageOrientation::down},
                      OrientationCase{DeviceOrientation::portrait, ImageOrientation::right, ImageOrientation::up},
                      OrientationCase{DeviceOrientation::faceUp, ImageOrientation::right, ImageOrientation::up},
                      OrientationCase{DeviceOrientation::faceDown, ImageOrientation::right, ImageOrientation::up},
                      OrientationCase{DeviceOrientation::unknown, ImageOrientation::right, ImageOrientation::up}));

// A face of the given area: a strip one pixel high, so that any area can be made exactly.
FaceRect faceOfArea(std::int64_t area)
{
    // With a width of area and a height of 1, the product is area exactly, for any area up to
    // 2^53.
    return {static_cast<double>(area), 1};
}

// Feeds faces straight to handleFeatures, with no camera, and records what the delegate and
// console saw.
class Recognizer : public ::testing::Test {
protected:
    // Runs one frame's faces through the recognizer and returns the delegate calls it caused.
    std::vector<std::string> frame(std::vector<FaceRect> faces)
    {
        // Cleared first, so the returned list holds only this frame's calls.
        delegate->calls.clear();
        recognizer.handleFeatures(faces);
        return delegate->calls;
    }
    // Changes the stored column. The tests below show the recognizer reads it again for the next
    // face.
    void setBigFontNear(bool near) { store.setBool(settings.bigFontNearKey, near); }

    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    // Holds settings as the shared settings for the fixture's lifetime.
    SettingsManager::ScopedShared sharedSettings{settings};
    testing::RecordingConsole console;
    CameraGestureRecognizer recognizer;
    // Only this fixture holds the delegate; SkipsADelegateThatWentAway drops it to check the
    // recognizer copes.
    std::shared_ptr<testing::RecordingRecognizerDelegate> delegate = std::make_shared<testing::RecordingRecognizerDelegate>();

    void SetUp() override { recognizer.delegate = delegate; }
};

TEST_F(Recognizer, FirstFaceBelowTheThresholdIsOnlyFound)
{
    // The first face is compared against a last value of 0. 150000 - 0 is not more than 150000, so
    // only foundFace comes and nothing is delivered.
    EXPECT_THAT(frame({faceOfArea(150000)}), ElementsAre("foundFace"));
    EXPECT_THAT(console.lines(), ElementsAre("RawValue: 150000"));
    EXPECT_EQ(recognizer.lastComputedValue(), 0);
    EXPECT_TRUE(recognizer.isTrackingFace());

    console.clear();
    // 150001 - 0 exceeds 150000, so the value is delivered. 150001 lies in the lowest band, which
    // gives 15 in the far column. The last value only moves when a value is delivered.
    EXPECT_THAT(frame({faceOfArea(150001)}), ElementsAre("gotValue 15"));
    EXPECT_THAT(console.lines(), ElementsAre("RawValue: 150001", "Got Value!: 15"));
    EXPECT_EQ(recognizer.lastComputedValue(), 150001);
}

TEST_F(Recognizer, MeasuresTheAreaAsHeightTimesWidth)
{
    frame({FaceRect{600.5, 700.9}});
    // 600.5 x 700.9 = 420890.45 truncates to 420890, which lies in the 400001..550000 band, so the
    // far column gives 8.
    EXPECT_THAT(console.lines(), ElementsAre("RawValue: 420890", "Got Value!: 8"));
    EXPECT_EQ(recognizer.lastComputedValue(), 420890);
}

struct MoveCase {
    std::int64_t from;
    std::int64_t to;
    std::vector<std::string> calls;
    friend std::ostream& operator<<(std::ostream& out, const MoveCase& move)
    {
        return out << move.from << " to " << move.to;
    }
};

class AreaMove : public Recognizer, public ::testing::WithParamInterface<MoveCase> {};

// Every from value exceeds 150000, so the first frame always delivers and sets the last value, as
// the ASSERT checks.
TEST_P(AreaMove, DeliversOnlyWhenTheAreaMovedFarEnough)
{
    frame({faceOfArea(GetParam().from)});
    ASSERT_EQ(recognizer.lastComputedValue(), GetParam().from);
    EXPECT_EQ(frame({faceOfArea(GetParam().to)}), GetParam().calls);
    const bool delivered = !GetParam().calls.empty();
    EXPECT_EQ(recognizer.lastComputedValue(), delivered ? GetParam().to : GetParam().from);
}

// 390001 to 410001 crosses from step 12 to step 8 but moves only 20000. 900000 to 1100000 moves
// 200000 within step -8.
INSTANTIATE_TEST_SUITE_P(
    Threshold, AreaMove,
    ::testing::Values(
        // Exactly 150000 apart, either way: nothing.
        MoveCase{300000, 450000, {}}, MoveCase{450000, 300000, {}},
        // 150001 apart: delivered.
        MoveCase{300000, 450001, {"gotValue 8"}}, MoveCase{450001, 300000, {"gotValue 12"}},
        // A band change by a small move delivers nothing.
        MoveCase{390001, 410001, {}},
        // The same band again after a large move delivers the same value again.
        MoveCase{900000, 1100000, {"gotValue -8"}}));

TEST_F(Recognizer, HandlesTwoFacesOfOneFrameOneAfterTheOther)
{
    // foundFace comes once per frame. 300000 is more than 150000 from 0 and gives 12; 600000 is
    // 300000 further and gives 0.
    EXPECT_THAT(frame({faceOfArea(300000), faceOfArea(600000)}), ElementsAre("foundFace", "gotValue 12", "gotValue 0"));
    EXPECT_EQ(recognizer.lastComputedValue(), 600000);
    // The second face is measured against the first one's delivery, not against the frame before.
    EXPECT_THAT(frame({faceOfArea(800000), faceOfArea(700000)}), ElementsAre("gotValue -5"));
    EXPECT_EQ(recognizer.lastComputedValue(), 800000);
}

TEST_F(Recognizer, LosesAndFindsTheFaceOnceEach)
{
    frame({faceOfArea(500000)});
    // lostFace comes on the first empty frame only, and the last value survives the loss.
    EXPECT_THAT(frame({}), ElementsAre("lostFace"));
    EXPECT_FALSE(recognizer.isTrackingFace());
    EXPECT_THAT(frame({}), IsEmpty());
    EXPECT_EQ(recognizer.lastComputedValue(), 500000);
    // Back at the same distance: found again, and the unchanged last value keeps it quiet.
    EXPECT_THAT(frame({faceOfArea(520000)}), ElementsAre("foundFace"));
    EXPECT_THAT(frame({faceOfArea(520000)}), IsEmpty());
}

TEST_F(Recognizer, EmptyFramesBeforeAnyFaceCallNothing)
{
    // Without a face seen before, an empty frame neither reports a loss nor writes to the console.
    EXPECT_THAT(frame({}), IsEmpty());
    EXPECT_FALSE(recognizer.isTrackingFace());
    EXPECT_THAT(console.lines(), IsEmpty());
}

TEST_F(Recognizer, KeepsTheSameStateWithoutADelegate)
{
    recognizer.delegate.reset();
    frame({faceOfArea(300000)});
    EXPECT_TRUE(recognizer.isTrackingFace());
    EXPECT_EQ(recognizer.lastComputedValue(), 300000);
    // The console lines come the same with or without a delegate; only the delegate calls are
    // skipped.
    EXPECT_THAT(console.lines(), ElementsAre("RawValue: 300000", "Got Value!: 12"));
    frame({});
    EXPECT_FALSE(recognizer.isTrackingFace());
    EXPECT_THAT(delegate->calls, IsEmpty());
}

TEST_F(Recognizer, SkipsADelegateThatWentAway)
{
    delegate.reset();
    // This call goes straight to handleFeatures, not through frame(), because frame() would read
    // the dropped delegate.
    recognizer.handleFeatures({faceOfArea(900000)});
    EXPECT_TRUE(recognizer.isTrackingFace());
    EXPECT_EQ(recognizer.lastComputedValue(), 900000);
}

TEST_F(Recognizer, UsesTheNewColumnFromTheNextFaceButWaitsForAMove)
{
    // Far column: 300000 gives 12.
    EXPECT_THAT(frame({faceOfArea(300000)}), ElementsAre("foundFace", "gotValue 12"));
    setBigFontNear(true);
    // The column is now near, but an unchanged area moves 0, so nothing is delivered.
    EXPECT_THAT(frame({faceOfArea(300000)}), IsEmpty());
    // 460000 is 160000 from 300000. Its band, 400001..550000, gives 0 in the near column.
    EXPECT_THAT(frame({faceOfArea(460000)}), ElementsAre("gotValue 0"));
    setBigFontNear(false);
    EXPECT_THAT(frame({faceOfArea(900000)}), ElementsAre("gotValue -8"));
}

// The capture path: frames analysed "on the capture thread", state changed only on the main loop.
class CapturingRecognizer : public Recognizer {
protected:
    // Every analysed frame shows one face of area 300000 until a test changes it.
    CapturingRecognizer() { detector->setFaces({faceOfArea(300000)}); }
    // Each call makes a new frame source and points source at it. Detector and sensor are shared
    // by every camera the fixture builds.
    CameraGestureRecognizer::Camera camera(FrameLayout layout = FrameLayout::upright)
    {
        source = std::make_shared<testing::FakeFrameSource>(true, layout);
        return {source, detector, sensor};
    }

    testing::ManualMainQueue mainQueue;
    std::shared_ptr<testing::FakeFrameSource> source;
    std::shared_ptr<testing::FakeFaceDetector> detector = std::make_shared<testing::FakeFaceDetector>();
    std::shared_ptr<testing::FakeOrientationSensor> sensor = std::make_shared<testing::FakeOrientationSensor>();
    // This member is declared after source, detector and sensor, so camera() finds them ready when
    // it runs.
    CameraGestureRecognizer capturing{camera()};

    // This replaces the base SetUp, so only capturing reports to the delegate.
    void SetUp() override { capturing.delegate = delegate; }
};

TEST_F(CapturingRecognizer, HandsEachFrameToTheMainLoop)
{
    capturing.startCapture();
    ASSERT_TRUE(capturing.isCaptureRunning());
    // The frame is analysed on another thread, but nothing reaches the recognizer's state until
    // the main queue runs.
    std::thread captureThread([&] { source->deliver(); });
    captureThread.join();
    EXPECT_FALSE(capturing.isTrackingFace());
    EXPECT_THAT(delegate->calls, IsEmpty());

    // One queued job per delivered frame; draining it brings foundFace and then 12, because 300000
    // is more than 150000 from 0.
    EXPECT_EQ(mainQueue.drain(), 1);
    EXPECT_THAT(delegate->calls, ElementsAre("foundFace", "gotValue 12"));
}

TEST_F(CapturingRecognizer, StartsOnceAndStopsOnce)
{
    capturing.startCapture();
    capturing.startCapture();
    EXPECT_EQ(source->startCount(), 1);
    capturing.stopCapture();
    capturing.stopCapture();
    EXPECT_EQ(source->stopCount(), 1);
    EXPECT_FALSE(capturing.isCaptureRunning());
    // After the stop, the source delivers nothing.
    EXPECT_FALSE(source->deliver());
}

TEST_F(CapturingRecognizer, KeepsTheFaceAcrossAStopAndRestart)
{
    capturing.startCapture();
    source->deliver();
    mainQueue.drain();
    capturing.stopCapture();
    // Stopping keeps the tracked face and the last value, so seeing the same face after a restart
    // reports nothing.
    EXPECT_TRUE(capturing.isTrackingFace());
    EXPECT_EQ(capturing.lastComputedValue(), 300000);

    delegate->calls.clear();
    capturing.startCapture();
    EXPECT_EQ(source->startCount(), 2);
    source->deliver();
    mainQueue.drain();
    EXPECT_THAT(delegate->calls, IsEmpty());

    detector->setFaces({});
    source->deliver();
    mainQueue.drain();
    EXPECT_THAT(delegate->calls, ElementsAre("lostFace"));
}

TEST_F(CapturingRecognizer, HandlesAFrameAnalysedJustBeforeTheStop)
{
    capturing.startCapture();
    // The frame is analysed before the stop, and its queued job is still applied after it.
    source->deliver();
    capturing.stopCapture();
    mainQueue.drain();
    EXPECT_THAT(delegate->calls, ElementsAre("foundFace", "gotValue 12"));
}

TEST_F(CapturingRecognizer, StopsWhenTheCameraFailsAndSaysSo)
{
    capturing.startCapture();
    // The failure is handed to the main queue: capture counts as running until the queue drains.
    source->fail();
    EXPECT_TRUE(capturing.isCaptureRunning());
    EXPECT_THAT(delegate->calls, IsEmpty());
    mainQueue.drain();
    EXPECT_FALSE(capturing.isCaptureRunning());
    EXPECT_FALSE(source->isRunning());
    EXPECT_THAT(delegate->calls, ElementsAre("lostCamera"));
    // It can be started again, as when the page comes back on screen.
    capturing.startCapture();
    EXPECT_TRUE(capturing.isCaptureRunning());
}

TEST_F(CapturingRecognizer, AHoldReleasesTheCameraAndItsEndOpensItAgain)
{
    capturing.startCapture();
    source->deliver();
    mainQueue.drain();

    // A hold stops the source and the sensor, while the capture the page asked for stays on. A
    // second hold stops nothing more.
    capturing.holdCamera(true);
    EXPECT_TRUE(capturing.isCaptureRunning()) << "the page's capture still stands";
    EXPECT_FALSE(source->isRunning());
    EXPECT_FALSE(sensor->running);
    capturing.holdCamera(true);
    EXPECT_EQ(source->stopCount(), 1);

    delegate->calls.clear();
    // Releasing the hold restarts both, because capture is still wanted.
    capturing.holdCamera(false);
    EXPECT_EQ(source->startCount(), 2);
    EXPECT_TRUE(source->isRunning());
    EXPECT_TRUE(sensor->running);
    // The face was kept: seeing it again is no new face.
    source->deliver();
    mainQueue.drain();
    EXPECT_THAT(delegate->calls, IsEmpty());
}

TEST_F(CapturingRecognizer, CaptureStartedOrStoppedDuringAHoldWaitsForItsEnd)
{
    // A start during a hold is recorded but opens nothing until the hold ends.
    capturing.holdCamera(true);
    capturing.startCapture();
    EXPECT_TRUE(capturing.isCaptureRunning());
    EXPECT_EQ(source->startCount(), 0);
    capturing.holdCamera(false);
    EXPECT_EQ(source->startCount(), 1);

    capturing.holdCamera(true);
    // The hold had already stopped the source, so this stop counts nothing more, and the release
    // does not reopen it.
    capturing.stopCapture();
    EXPECT_EQ(source->stopCount(), 1);
    capturing.holdCamera(false);
    EXPECT_EQ(source->startCount(), 1);
    EXPECT_FALSE(source->isRunning());
}

TEST_F(CapturingRecognizer, IgnoresTheFailureOfAnEarlierCapture)
{
    capturing.startCapture();
    capturing.stopCapture();
    capturing.startCapture();
    // This failure comes after the restart and is drained with it, yet the running capture is left
    // on and no lostCamera is sent.
    source->failLater();
    mainQueue.drain();
    EXPECT_TRUE(capturing.isCaptureRunning());
    EXPECT_TRUE(source->isRunning());
    EXPECT_THAT(delegate->calls, IsEmpty());
}

TEST_F(CapturingRecognizer, DropsFramesOfARecognizerThatIsGone)
{
    auto shortLived = std::make_unique<CameraGestureRecognizer>(camera());
    shortLived->delegate = delegate;
    shortLived->startCapture();
    source->deliver();
    // The frame's job is still in the queue and runs, but it reaches no delegate. Destroying the
    // recognizer also stopped its source.
    shortLived.reset();
    EXPECT_EQ(mainQueue.drain(), 1);
    EXPECT_THAT(delegate->calls, IsEmpty());
    EXPECT_FALSE(source->isRunning());
}

// The orientation is read from the sensor at each frame. For a landscape sensor, landscapeRight
// gives up and faceUp gives right. For an upright frame, landscapeLeft gives right and portrait
// gives up.
TEST_F(CapturingRecognizer, TurnsEachFrameByHowTheDeviceIsHeldThen)
{
    CameraGestureRecognizer landscapeSensor{camera(FrameLayout::sensorLandscape)};
    landscapeSensor.startCapture();
    sensor->held = DeviceOrientation::landscapeRight;
    source->deliver();
    sensor->held = DeviceOrientation::faceUp;
    source->deliver();
    landscapeSensor.stopCapture();

    CameraGestureRecognizer uprightCamera{camera(FrameLayout::upright)};
    uprightCamera.startCapture();
    sensor->held = DeviceOrientation::landscapeLeft;
    source->deliver();
    sensor->held = DeviceOrientation::portrait;
    source->deliver();
    EXPECT_THAT(detector->orientations(),
                ElementsAre(ImageOrientation::up, ImageOrientation::right, ImageOrientation::right, ImageOrientation::up));
}

// The sensor is started once per running capture, however many starts are asked for. It is stopped
// on stop, on camera failure and on destruction, so three starts are matched by three stops.
TEST_F(CapturingRecognizer, FollowsTheOrientationSensorOnlyWhileCapturing)
{
    EXPECT_EQ(sensor->starts, 0);
    capturing.startCapture();
    capturing.startCapture();
    EXPECT_TRUE(sensor->running);
    capturing.stopCapture();
    EXPECT_FALSE(sensor->running);

    // A camera that fails lets the sensor go too.
    capturing.startCapture();
    source->fail();
    mainQueue.drain();
    EXPECT_FALSE(sensor->running);

    {
        CameraGestureRecognizer shortLived{camera()};
        shortLived.startCapture();
        EXPECT_TRUE(sensor->running);
    }
    EXPECT_FALSE(sensor->running);
    EXPECT_EQ(sensor->starts, 3);
    EXPECT_EQ(sensor->stops, 3);
}

TEST_F(CapturingRecognizer, WithoutASensorFramesAreUsedAsTheyCome)
{
    source = std::make_shared<testing::FakeFrameSource>();
    // With no sensor, every frame goes to the detector as up.
    CameraGestureRecognizer noSensor{{source, detector, nullptr}};
    noSensor.startCapture();
    source->deliver();
    EXPECT_THAT(detector->orientations(), ElementsAre(ImageOrientation::up));
}

TEST(RecognizerWithoutCamera, StartsNothing)
{
    // A recognizer has no camera when built without one, when the source reports no device, or
    // when the detector is null. Starting or stopping it then never touches the source.
    CameraGestureRecognizer noCamera;
    EXPECT_FALSE(noCamera.hasCamera());
    noCamera.startCapture();
    EXPECT_FALSE(noCamera.isCaptureRunning());

    auto absent = std::make_shared<testing::FakeFrameSource>(false);
    CameraGestureRecognizer absentDevice({absent, std::make_shared<testing::FakeFaceDetector>(), {}});
    EXPECT_FALSE(absentDevice.hasCamera());
    CameraGestureRecognizer noDetector({std::make_shared<testing::FakeFrameSource>(), nullptr, {}});
    EXPECT_FALSE(noDetector.hasCamera());
    absentDevice.startCapture();
    EXPECT_FALSE(absentDevice.isCaptureRunning());
    EXPECT_EQ(absent->startCount(), 0);
    absentDevice.stopCapture();
    EXPECT_EQ(absent->stopCount(), 0);
}

TEST(SharedRecognizer, IsBuiltOnceAndMakesTheHostsCameraOnlyWhenFirstNeeded)
{
    auto source = std::make_shared<testing::FakeFrameSource>();
    int built = 0;
    // The factory is only stored here. The tests below check when it is called.
    CameraGestureRecognizer::setSharedCamera([&] {
        ++built;
        return CameraGestureRecognizer::Camera{source, std::make_shared<testing::FakeFaceDetector>(), {}};
    });
    CameraGestureRecognizer& shared = CameraGestureRecognizer::shared();
    EXPECT_EQ(&CameraGestureRecognizer::shared(), &shared);
    EXPECT_EQ(built, 0) << "a page that never tracks a face must not load the camera";
    CameraGestureRecognizer::holdSharedCamera(false);
    EXPECT_EQ(built, 0) << "holding or releasing the camera needs none";
    // The first hasCamera builds the camera; the second reuses it.
    EXPECT_TRUE(shared.hasCamera());
    EXPECT_TRUE(shared.hasCamera());
    EXPECT_EQ(built, 1);

    {
        CameraGestureRecognizer replacement;
        // The replacement is shared only while the scope lasts, and the previous instance comes
        // back afterwards.
        CameraGestureRecognizer::ScopedShared scoped(replacement);
        EXPECT_EQ(&CameraGestureRecognizer::shared(), &replacement);
    }
    EXPECT_EQ(&CameraGestureRecognizer::shared(), &shared);

    shared.startCapture();
    EXPECT_TRUE(source->isRunning());
    // Stops the shared instance's capture and its source without building the camera again.
    CameraGestureRecognizer::stopSharedCapture();
    EXPECT_FALSE(source->isRunning());
    EXPECT_FALSE(shared.isCaptureRunning());
    EXPECT_EQ(built, 1);
}

}  // namespace
}  // namespace quorvilander
