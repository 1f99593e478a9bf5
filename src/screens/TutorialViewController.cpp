#include "screens/TutorialViewController.h"

#include <algorithm>
#include <cmath>

#include "analytics/QuorvilanderAnalytics.h"
#include "platform/MainQueue.h"
#include "storage/SettingsManager.h"
#include "ui/Window.h"

namespace quorvilander {

IconLayout TutorialViewController::PropertyAnimator::layoutAt(double fractionComplete) const
{
    const double fraction = std::clamp(fractionComplete, 0.0, 1.0);
    return IconLayout{from.leading + (to.leading - from.leading) * fraction,
                      from.height + (to.height - from.height) * fraction};
}

TutorialViewController::TutorialViewController(std::unique_ptr<TutorialView> view)
    : view_(std::move(view))
{
}

std::weak_ptr<TutorialViewController> TutorialViewController::weakSelf()
{
    // Empty when the controller is not owned by a shared_ptr; the callbacks then do nothing.
    return std::static_pointer_cast<TutorialViewController>(weak_from_this().lock());
}

void TutorialViewController::viewDidLoad()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::startedTutorial);

    for (int number = 1; number <= count; ++number) {
        std::string layoutName = "Tutorial" + std::to_string(number);
        if (view_->addPage(layoutName))
            tutorials.push_back(std::move(layoutName));
    }

    propertyAnimator = PropertyAnimator{view_->iconLayout(), iconAnimationTarget};

    // The view's callbacks hold the controller weakly and keep it alive while they run: closing
    // may make the delegate drop the last reference to this screen.
    view_->onScroll = [weak = weakSelf()](double offsetX, double width) {
        if (auto self = weak.lock())
            self->scrollViewDidScroll(offsetX, width);
    };
    view_->onCloseTapped = [weak = weakSelf()] {
        if (auto self = weak.lock())
            self->closeTapped();
    };
    view_->onCancelTapped = [weak = weakSelf()] {
        if (auto self = weak.lock())
            self->cancelTapped();
    };

    view_->setPageControl(0, static_cast<int>(tutorials.size()));
    view_->setIconHidden(true);
}

void TutorialViewController::viewDidAppear()
{
    // A second appearance must not start a second, interleaved cycle.
    if (imageCycleStarted_)
        return;
    imageCycleStarted_ = true;
    performImageAnimations();
    if (isDemonstrationPage(currentPage_))
        startImageVisit();
}

void TutorialViewController::scrollViewDidScroll(double offsetX, double width)
{
    // Before the first layout the strip has no width and there is no page to speak of.
    if (!(width > 0))
        return;

    const int currentPage = static_cast<int>(std::floor((offsetX + width * 0.5) / width));
    view_->setPageControl(currentPage, static_cast<int>(tutorials.size()));
    if (currentPage != currentPage_) {
        currentPage_ = currentPage;
        if (imageCycleStarted_ && isDemonstrationPage(currentPage))
            startImageVisit();
    }
    if (currentPage >= 0 && currentPage < static_cast<int>(tutorials.size()) &&
        tutorials[static_cast<std::size_t>(currentPage)] == privacyPageName)
        QuorvilanderAnalytics::privacyNoticeSeen();

    const double fraction = offsetX / width * 33 / 100;
    if (propertyAnimator)
        view_->setIconLayout(propertyAnimator->layoutAt(fraction));
    view_->setCloseButtonHidden(fraction <= closeButtonFractionThreshold);
}

void TutorialViewController::performImageAnimations()
{
    const std::string& sliderImage = isNearImage ? tutorial1FarImage : tutorial1NearImage;
    const std::string& faceImage = isNearImage ? tutorial2FarImage : tutorial2NearImage;
    view_->crossDissolveImage(sliderPageIndex, sliderImage, imageCrossDissolveDuration);
    view_->crossDissolveImage(facePageIndex, faceImage, imageCrossDissolveDuration);
    isNearImage = !isNearImage;
}

void TutorialViewController::startImageVisit()
{
    imageSwapsLeft_ = imageSwapsPerVisit;
    armImageSwap();
}

void TutorialViewController::armImageSwap()
{
    if (imageSwapPending_)
        return;
    imageSwapPending_ = true;
    // Held weakly: once the screen is gone the cycle ends.
    mainQueue().after(imageCyclePeriod, [weak = weakSelf()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->imageSwapPending_ = false;
        // The reader left the demonstration pages, or has seen this visit's swaps: the pictures
        // rest, and nothing is armed until a demonstration page comes into view again.
        if (self->imageSwapsLeft_ <= 0 || !isDemonstrationPage(self->currentPage_))
            return;
        --self->imageSwapsLeft_;
        self->performImageAnimations();
        if (self->imageSwapsLeft_ > 0)
            self->armImageSwap();
    });
}

void TutorialViewController::closeTapped()
{
    // The delegate may remove this screen and drop the last reference to it.
    auto keepAlive = weak_from_this().lock();

    // Closing is offered on the last page, the privacy words.
    QuorvilanderAnalytics::privacyNoticeSeen();
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::finishedTutorial);
    SettingsManager& settings = SettingsManager::shared();
    settings.userDefaults.setBool(settings.sawTutorialKey, true);
    if (auto target = delegate.lock())
        target->tutorialDidFinish();
}

}  // namespace quorvilander

namespace quorvilander {

void TutorialViewController::cancelTapped()
{
    Window* window = Window::current();
    if (!window)
        return;
    const auto& presented = window->presentedViewControllers();
    // Only the topmost presented screen leaves; one below it waits until it is uncovered.
    if (presented.empty() || presented.back().get() != this)
        return;
    auto keepAlive = weak_from_this().lock();
    window->dismissPresented(true);
}

}  // namespace quorvilander
