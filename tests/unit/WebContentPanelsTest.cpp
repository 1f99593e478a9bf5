/*
 * Tests the bottom panels of the web page screen through PageTest's fake view, web view, camera
 * recognizer and analytics recorder. The text-size button opens the text-size panel, or the face
 * tracking panel when ENABLE_FACIAL_TRACKING is on at the moment of the tap. Opening moves a top
 * constraint to a negative constant, and closing animates it back to 0 before hiding the panel.
 * Other tests cover face tracking status, values from the recognizer, slider and keyboard steps
 * with their limits, the near or far choice, and the order in which Escape undoes editing and open
 * panels.
 */
#include <gmock/gmock.h>

#include "PageTestFixture.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::PageTest;
using testing::RecordedEvent;

// Builds the parameter map that text-size events are expected to carry: one "value" entry holding
// a whole number.
AnalyticsParameters valueParameter(std::int64_t value)
{
    return AnalyticsParameters{{"value", value}};
}

// One panel per case. The preference picks the panel. shownConstant is the constant that both the
// view and the controller's matching constraint must hold while the panel is open. The two names
// are the analytics events expected for opening and for closing.
struct PanelCase {
    const char* name;
    bool faceTracking;
    BottomPanel panel;
    double shownConstant;
    const char* showEvent;
    const char* hideEvent;
    friend void PrintTo(const PanelCase& given, std::ostream* out) { *out << given.name; }
};

class PanelToggle : public PageTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelToggle, TheButtonSlidesThePanelUpAndDownAgain)
{
    const auto& given = GetParam();
    // The preference is set before the page is made, and analytics is cleared after the page is
    // shown, so only the two taps' events are counted.
    setPreference("ENABLE_FACIAL_TRACKING", given.faceTracking);
    auto page = makeShownPage();
    analytics->clear();

    page.controller->fontOptionsTapped();

    EXPECT_TRUE(page.controller->isShowingOptions);
    EXPECT_FALSE(page.view->panelHidden[given.panel]);
    EXPECT_EQ(page.view->panelConstant[given.panel], given.shownConstant);
    // Binds to whichever of the controller's two constraints belongs to the panel under test, so
    // its constant can be checked again after closing.
    const auto& constraint = given.panel == BottomPanel::fontOptions ? page.controller->fontOptionsViewTopConstraint
                                                                     : page.controller->faceTrackingViewTopConstraint;
    EXPECT_EQ(constraint.constant, given.shownConstant);

    page.controller->fontOptionsTapped();
    // The panel stays visible while it slides away and is hidden when the move has ended.
    EXPECT_FALSE(page.view->panelHidden[given.panel]);
    // Ending the fake animations runs the closing step. Only after it must the panel be hidden,
    // the flag cleared and both constants back at 0.
    page.view->finishAnimations();

    EXPECT_FALSE(page.controller->isShowingOptions);
    EXPECT_TRUE(page.view->panelHidden[given.panel]);
    EXPECT_EQ(constraint.constant, 0);
    EXPECT_EQ(page.view->panelConstant[given.panel], 0);
    EXPECT_THAT(analytics->eventNames(), ElementsAre(given.showEvent, given.hideEvent));
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelToggle,
                         ::testing::Values(PanelCase{"TextSize", false, BottomPanel::fontOptions, -56,
                                                     "show_font_options_slider", "hide_font_options_slider"},
                                           PanelCase{"FaceTracking", true, BottomPanel::faceTracking, -225,
                                                     "show_face_gesture_view", "hide_face_gesture_view"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PanelToggle, TheSliderShowsTheCurrentOffsetWhenThePanelOpens)
{
    auto page = makeShownPage();
    // The offset is changed after the page is shown and earlier slider positions are dropped, so
    // the one recorded position is the one written as the panel opens: 3, animated.
    fontSize.setCurrentFontOffset(3);
    page.view->slider.positions.clear();

    page.controller->fontOptionsTapped();

    EXPECT_THAT(page.view->slider.positions,
                ElementsAre(testing::RecordingSlider::Position{3, SliderAnimation::animated}));
}

// The first two taps open and close the text-size panel with face tracking off. Turning the
// preference on before the third tap makes that tap open the face tracking panel at -225, so the
// choice is made per tap.
TEST_F(PanelToggle, ThePreferenceIsReadAgainAtEveryTap)
{
    auto page = makeShownPage();
    page.controller->fontOptionsTapped();
    page.controller->fontOptionsTapped();
    setPreference("ENABLE_FACIAL_TRACKING", true);
    analytics->clear();

    page.controller->fontOptionsTapped();

    EXPECT_THAT(analytics->eventNames(), ElementsAre("show_face_gesture_view"));
    EXPECT_EQ(page.view->panelConstant[BottomPanel::faceTracking], -225);
}

TEST_F(PanelToggle, LeavingThePageWithAPanelOpenStopsTheCameraAndClosesBothPanels)
{
    setPreference("ENABLE_FACIAL_TRACKING", true);
    auto page = makeShownPage();
    // Face tracking is on while the page is shown, which starts the camera. It is then turned off,
    // so the next tap opens the text-size panel while capture keeps running.
    setPreference("ENABLE_FACIAL_TRACKING", false);
    page.controller->fontOptionsTapped();
    ASSERT_TRUE(recognizer.isCaptureRunning());
    analytics->clear();

    page.controller->viewWillDisappear();
    page.view->finishAnimations();

    // Both hide events are expected, the face tracking one first, and the camera is stopped
    // exactly once.
    EXPECT_THAT(analytics->eventNames(), ElementsAre("hide_face_gesture_view", "hide_font_options_slider"));
    EXPECT_FALSE(page.controller->isShowingOptions);
    EXPECT_FALSE(recognizer.isCaptureRunning());
    EXPECT_EQ(camera->stops, 1);
    EXPECT_TRUE(page.view->panelHidden[BottomPanel::fontOptions]);
    EXPECT_TRUE(page.view->panelHidden[BottomPanel::faceTracking]);

    // With no panel open, leaving sends no hide event.
    page.controller->viewWillAppear();
    analytics->clear();
    page.controller->viewWillDisappear();
    EXPECT_THAT(analytics->events(), IsEmpty());
}

TEST_F(PanelToggle, FaceTrackingStartsWithThePageAndShowsThatNoFaceIsSeenYet)
{
    setPreference("ENABLE_FACIAL_TRACKING", true);
    auto page = makeShownPage();

    // Showing the page with face tracking on starts the camera once, makes the controller the
    // recognizer's delegate, and shows the no-face image until a face is reported.
    EXPECT_EQ(camera->starts, 1);
    EXPECT_TRUE(recognizer.isCaptureRunning());
    EXPECT_EQ(recognizer.delegate.lock(), page.controller);
    EXPECT_EQ(page.view->buttonImage, "faceRecognitionOFF");
}

TEST_F(PanelToggle, WithoutFaceTrackingTheCameraStaysOffAndTheButtonShowsTheTextSizeImage)
{
    auto page = makeShownPage();

    EXPECT_EQ(camera->starts, 0);
    EXPECT_EQ(recognizer.delegate.lock(), nullptr);
    EXPECT_EQ(page.view->buttonImage, "fontSettings");
}

TEST_F(PanelToggle, WithFaceTrackingOnAndNoCameraThePanelSaysSo)
{
    setPreference("ENABLE_FACIAL_TRACKING", true);
    CameraGestureRecognizer withoutCamera;
    // withoutCamera is made the shared recognizer before the page exists, so the page finds no
    // camera when it is shown and its panel reports noCamera.
    CameraGestureRecognizer::ScopedShared noCamera{withoutCamera};
    auto page = makeShownPage();

    EXPECT_EQ(page.view->faceTrackingView().status(), FaceTrackingStatus::noCamera);
    EXPECT_EQ(page.view->buttonImage, "faceRecognitionOFF");
}

TEST_F(PanelToggle, FoundAndLostFacesSwitchTheButtonImageAndThePanelsStatus)
{
    setPreference("ENABLE_FACIAL_TRACKING", true);
    auto page = makeShownPage();
    // The console is cleared so the final check only sees lines from this test's face reports.
    console.clear();

    FaceTrackingView& panel = page.view->faceTrackingView();
    EXPECT_EQ(panel.status(), FaceTrackingStatus::noFace);
    recognizer.handleFeatures({FaceRect{100, 100}});
    EXPECT_EQ(page.view->buttonImage, "faceRecognitionON");
    EXPECT_EQ(panel.status(), FaceTrackingStatus::faceInView);
    recognizer.handleFeatures({});
    EXPECT_EQ(page.view->buttonImage, "faceRecognitionOFF");
    EXPECT_EQ(panel.status(), FaceTrackingStatus::noFace);

    // A camera that stops working leaves no face and no camera.
    recognizer.handleFeatures({FaceRect{100, 100}});
    // lostCamera overrides a face that was just seen: the image turns off and the status becomes
    // noCamera, not noFace.
    page.controller->lostCamera();
    EXPECT_EQ(page.view->buttonImage, "faceRecognitionOFF");
    EXPECT_EQ(panel.status(), FaceTrackingStatus::noCamera);
    // The camera is tried again when the page comes back, and watched for a face.
    page.controller->viewWillDisappear();
    page.controller->viewWillAppear();
    EXPECT_EQ(panel.status(), FaceTrackingStatus::noFace);

    EXPECT_THAT(console.lines(), ::testing::IsSupersetOf({"Found face!", "Lost Face!"}));
}

TEST_F(PanelToggle, ARecognizedValueSetsTheTextSizeOfThePage)
{
    setPreference("ENABLE_FACIAL_TRACKING", true);
    auto page = makeShownPage();
    analytics->clear();
    page.webView->scripts.clear();

    // The recognized 15 becomes the offset, is logged with its value, and is applied by script as
    // a size of 175. With offset 4 giving 120 in another test, the sizes fit 100 plus 5 per step.
    page.controller->gotValue(15);

    EXPECT_THAT(analytics->events(),
                ElementsAre(RecordedEvent{"face_recognition_font_value_selected", valueParameter(15)}));
    EXPECT_EQ(fontSize.currentFontOffset(), 15);
    EXPECT_EQ(fontSize.currentFontSize(), 175);
    EXPECT_THAT(page.webView->scripts,
                ElementsAre("document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '175.0%'"));
}

TEST_F(PanelToggle, ASliderStepSetsTheTextSize)
{
    auto page = makeShownPage();
    analytics->clear();

    // The slider's -2.4 is taken as step -2. The event, the stored offset and the single haptic
    // tick all use the whole step.
    page.view->fontOptionsView().sliderValueChanged(-2.4);

    EXPECT_THAT(analytics->events(), ElementsAre(RecordedEvent{"slider_font_value_selected", valueParameter(-2)}));
    EXPECT_EQ(fontSize.currentFontOffset(), -2);
    EXPECT_EQ(page.view->haptics.ticks, 1);
}

TEST_F(PanelToggle, TheNearOrFarChoiceIsStored)
{
    auto page = makeShownPage();
    page.view->segmentedControl.index = 0;
    page.view->faceTrackingView().segmentedControlValueChanged();
    EXPECT_TRUE(store.boolForKey("BIG_FONT_NEAR_KEY"));

    page.view->segmentedControl.index = 1;
    page.view->faceTrackingView().segmentedControlValueChanged();
    EXPECT_FALSE(store.boolForKey("BIG_FONT_NEAR_KEY"));
}

// startOffset may be fractional. expectedTicks and expectedEvent say whether the step also ticks
// the haptics and logs slider_font_value_selected.
struct StepCase {
    const char* name;
    double startOffset;
    WebContentViewController::TextSizeStep step;
    double expectedOffset;
    int expectedTicks;
    bool expectedEvent;
    friend void PrintTo(const StepCase& given, std::ostream* out) { *out << given.name; }
};

class KeyboardTextSize : public PageTest, public ::testing::WithParamInterface<StepCase> {};

// The panel's slider last reported step 0 in every case.
TEST_P(KeyboardTextSize, StepsLikeTheSliderWithinItsRange)
{
    const auto& given = GetParam();
    auto page = makeShownPage();
    // The offset is set after the page is shown, and analytics is cleared next, so only the step's
    // own event is checked.
    fontSize.setCurrentFontOffset(given.startOffset);
    analytics->clear();

    page.controller->stepTextSize(given.step);

    EXPECT_EQ(fontSize.currentFontOffset(), given.expectedOffset);
    // Every step, the reset included, writes its result to the slider with animation, so the
    // slider's last position must match the new offset.
    EXPECT_EQ(page.view->slider.positions.back(),
              (testing::RecordingSlider::Position{given.expectedOffset, SliderAnimation::animated}));
    EXPECT_EQ(page.view->haptics.ticks, given.expectedTicks);
    if (given.expectedEvent)
        EXPECT_THAT(analytics->events(),
                    ElementsAre(RecordedEvent{"slider_font_value_selected",
                                              valueParameter(static_cast<std::int64_t>(given.expectedOffset))}));
    else
        EXPECT_THAT(analytics->events(), IsEmpty());
}

using Step = WebContentViewController::TextSizeStep;
// At the ends, 15 and -8, a step keeps the offset yet still ticks and logs. 2.4 rounds to 2 before
// the larger step gives 3. A reset ticks nothing and logs only when the offset was not already 0.
INSTANTIATE_TEST_SUITE_P(Cases, KeyboardTextSize,
                         ::testing::Values(StepCase{"LargerFromZero", 0, Step::larger, 1, 1, true},
                                           StepCase{"SmallerFromZero", 0, Step::smaller, -1, 1, true},
                                           StepCase{"LargerStopsAtFifteen", 15, Step::larger, 15, 1, true},
                                           StepCase{"SmallerStopsAtMinusEight", -8, Step::smaller, -8, 1, true},
                                           StepCase{"AFractionalOffsetRoundsFirst", 2.4, Step::larger, 3, 1, true},
                                           // The slider sees no new step, yet the text changes size.
                                           StepCase{"ResetFromTwelve", 12, Step::reset, 0, 0, true},
                                           StepCase{"ResetAtZeroDoesNothing", 0, Step::reset, 0, 0, false}),
                         [](const auto& info) { return info.param.name; });

// On a page whose main text is 11 px a phone's steps below -4 draw like -4: the keys stop there,
// and a step chosen below it counts from it.
TEST_F(PanelToggle, SmallerStopsAtThePagesLowestStep)
{
    auto page = makeShownPage();
    // A fresh recording web view given to the manager answers its measurement with 11, which makes
    // -4 the lowest step.
    auto measured = std::make_shared<testing::RecordingWebView>();
    fontSize.setWebView(measured);
    ASSERT_TRUE(measured->answer("11"));
    ASSERT_EQ(fontSize.lowestFontOffset(), -4);
    EXPECT_EQ(page.view->slider.lowerEnd, -4) << "the slider follows the page's lowest step at once";

    // From -4 and from -7 alike, a smaller step applies -4 and the following larger step gives -3,
    // so a stored -7 is first raised to -4.
    for (double start : {-4.0, -7.0}) {
        fontSize.setCurrentFontOffset(start);
        page.controller->stepTextSize(WebContentViewController::TextSizeStep::smaller);
        EXPECT_EQ(fontSize.appliedFontOffset(), -4) << start;
        page.controller->stepTextSize(WebContentViewController::TextSizeStep::larger);
        EXPECT_EQ(fontSize.currentFontOffset(), -3) << start;
    }
}

TEST_F(PanelToggle, EscapeLeavesTheFieldFirstThenClosesAnOpenPanel)
{
    auto page = makeShownPage();
    // With no field being edited and no panel open, Escape has nothing to undo and reports false.
    EXPECT_FALSE(page.controller->escapePressed());

    page.controller->fontOptionsTapped();
    page.controller->textFieldDidBeginEditing();

    // The first Escape only ends editing and leaves the panel open. The second closes the panel,
    // and a third finds nothing left to undo.
    EXPECT_TRUE(page.controller->escapePressed());
    EXPECT_FALSE(page.controller->isEditingAddress());
    EXPECT_TRUE(page.controller->isShowingOptions);

    EXPECT_TRUE(page.controller->escapePressed());
    EXPECT_FALSE(page.controller->isShowingOptions);
    EXPECT_FALSE(page.controller->escapePressed());
}

}  // namespace
}  // namespace quorvilander
