// The page's bottom panels (the text-size slider and the face tracking panel), the panel button's
// images, the face distance recognizer's start and stop with the page, and the keyboard's
// text-size steps.

#include <algorithm>
#include <cmath>

#include "analytics/QuorvilanderAnalytics.h"
#include "browser/FontSizeManager.h"
#include "browser/WebContentViewController.h"
#include "facetracking/CameraGestureRecognizer.h"
#include "platform/Console.h"
#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {

bool facialTrackingEnabled()
{
    const SettingsManager& settings = SettingsManager::shared();
    return settings.userDefaults.boolForKey(settings.enableFacialTrackingKey);
}

}  // namespace

void WebContentViewController::selectFaceTrackingSegment()
{
    const SettingsManager& settings = SettingsManager::shared();
    view_->faceTrackingView().selectSegment(settings.userDefaults.boolForKey(settings.bigFontNearKey));
}

void WebContentViewController::fontOptionsTapped()
{
    const bool faceTracking = facialTrackingEnabled();
    if (isShowingOptions) {
        if (faceTracking)
            hideFaceTrackingOptions();
        else
            hideFontOptions();
    } else {
        if (faceTracking)
            showFaceTrackingOptions();
        else
            showFontOptions();
    }
    isShowingOptions = !isShowingOptions;
}

void WebContentViewController::showFontOptions()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::showFontOptionsSlider);
    view_->setPanelHidden(BottomPanel::fontOptions, false);
    view_->fontOptionsView().showCurrentFontOffset(SliderAnimation::animated);
    slidePanel(BottomPanel::fontOptions, fontOptionsViewTopConstraint, fontOptionsShownConstant);
}

void WebContentViewController::hideFontOptions()
{
    hidePanel(BottomPanel::fontOptions, fontOptionsViewTopConstraint, AnalyticsEvent::hideFontOptionsSlider);
}

void WebContentViewController::showFaceTrackingOptions()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::showFaceGestureView);
    view_->setPanelHidden(BottomPanel::faceTracking, false);
    slidePanel(BottomPanel::faceTracking, faceTrackingViewTopConstraint, faceTrackingShownConstant);
}

void WebContentViewController::hideFaceTrackingOptions()
{
    hidePanel(BottomPanel::faceTracking, faceTrackingViewTopConstraint, AnalyticsEvent::hideFaceGestureView);
}

void WebContentViewController::hidePanel(BottomPanel panel, LayoutConstraint& constraint, const char* hideEvent)
{
    if (isShowingOptions)
        QuorvilanderAnalytics::logEvent(hideEvent);
    // The view lives as long as this page; the completion may run after the page is gone.
    std::weak_ptr<WebContentView> weakView = view_;
    slidePanel(panel, constraint, panelHiddenConstant, [weakView, panel] {
        if (auto view = weakView.lock())
            view->setPanelHidden(panel, true);
    });
}

void WebContentViewController::slidePanel(BottomPanel panel, LayoutConstraint& constraint, double constant,
                                          std::function<void()> completion)
{
    constraint.constant = constant;
    view_->animatePanelTopConstraint(panel, constant, std::move(completion));
}

void WebContentViewController::startFaceTracking()
{
    if (facialTrackingEnabled()) {
        cameraGestureRecognizer.startCapture();
        cameraGestureRecognizer.delegate = std::weak_ptr<CameraGestureRecognizerDelegate>(sharedSelf());
        setFontOptionsButtonImage(recognitionOFFImage);
        // Face tracking stored as on does nothing without a camera; the panel says why.
        view_->faceTrackingView().showStatus(cameraGestureRecognizer.hasCamera() ? FaceTrackingStatus::noFace
                                                                                : FaceTrackingStatus::noCamera);
    } else {
        setFontOptionsButtonImage(fontOptionsDefaultImage);
    }
}

void WebContentViewController::stopFaceTrackingAndHidePanels()
{
    cameraGestureRecognizer.stopCapture();
    hideFaceTrackingOptions();
    hideFontOptions();
    isShowingOptions = false;
}

void WebContentViewController::setFontOptionsButtonImage(const std::optional<std::string>& image)
{
    view_->setFontOptionsButtonImage(image.value_or(std::string()));
}

void WebContentViewController::fontOptionsValueChanged(double value)
{
    QuorvilanderAnalytics::logSliderFontValueSelected(static_cast<std::int64_t>(value));
    FontSizeManager::shared().setCurrentFontOffset(value);
}

void WebContentViewController::bigFontNearSelected(bool near)
{
    SettingsManager& settings = SettingsManager::shared();
    settings.userDefaults.setBool(settings.bigFontNearKey, near);
}

void WebContentViewController::foundFace()
{
    consolePrint("Found face!");
    setFontOptionsButtonImage(recognitionONImage);
    view_->faceTrackingView().showStatus(FaceTrackingStatus::faceInView);
}

void WebContentViewController::lostFace()
{
    consolePrint("Lost Face!");
    setFontOptionsButtonImage(recognitionOFFImage);
    view_->faceTrackingView().showStatus(FaceTrackingStatus::noFace);
}

void WebContentViewController::lostCamera()
{
    consolePrint("Lost camera!");
    setFontOptionsButtonImage(recognitionOFFImage);
    view_->faceTrackingView().showStatus(FaceTrackingStatus::noCamera);
}

void WebContentViewController::gotValue(int value)
{
    QuorvilanderAnalytics::logFaceRecognitionFontValueSelected(value);
    FontSizeManager::shared().setCurrentFontOffset(value);
}

void WebContentViewController::stepTextSize(TextSizeStep step)
{
    // From the step the page is drawn at; never below the page's lowest step.
    const FontSizeManager& sizes = FontSizeManager::shared();
    const double current = std::round(sizes.appliedFontOffset());
    double target = 0;
    switch (step) {
    case TextSizeStep::larger: target = current + FontOptionsView::stepSize; break;
    case TextSizeStep::smaller: target = current - FontOptionsView::stepSize; break;
    case TextSizeStep::reset: target = 0; break;
    }
    target = std::clamp(target, sizes.lowestFontOffset(), FontOptionsView::maximumValue);
    // The slider's own path: it snaps, ticks and reports a new step to this page. The slider only
    // knows the step it last reported; when that already is the target while the text has another
    // size (the face tracker or the stored offset set it since), the page sets the size itself.
    FontOptionsView& slider = view_->fontOptionsView();
    const bool sliderSeesNoNewStep = slider.lastValue() == static_cast<int>(target);
    slider.sliderValueChanged(target);
    if (sliderSeesNoNewStep && FontSizeManager::shared().currentFontOffset() != target)
        fontOptionsValueChanged(target);
}

bool WebContentViewController::escapePressed()
{
    if (isEditingAddress_) {
        lockedScreenTapped();
        return true;
    }
    if (isShowingOptions) {
        fontOptionsTapped();
        return true;
    }
    return false;
}

}  // namespace quorvilander
