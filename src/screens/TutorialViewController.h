#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/TutorialView.h"
#include "ui/ViewController.h"

namespace quorvilander {

// Told when the user has closed the tutorial; the delegate removes the screen.
class TutorialViewControllerDelegate {
public:
    virtual ~TutorialViewControllerDelegate() = default;
    virtual void tutorialDidFinish() = 0;
};

// The first-run tutorial: four pages side by side with page dots. Scrolling moves the page dots,
// drives the icon animation and shows the close button on the last page; pages 2 and 3 alternate
// a near and a far picture for a few seconds after they come into view, then rest. Closing stores "SAW_TUTORIAL" and tells the delegate, which removes
// the screen: the tutorial never closes itself. Main thread only.
class TutorialViewController : public ViewController {
public:
    // The icon animation. It is never run on its own: scrolling sets how far it has got, and the
    // icon's place is interpolated from where the layout puts it towards `to`.
    struct PropertyAnimator {
        IconLayout from;
        IconLayout to;
        // The fraction is clamped to 0...1, as an animation cannot be less than not started or
        // more than complete.
        IconLayout layoutAt(double fractionComplete) const;
    };

    static constexpr IconLayout iconAnimationTarget{50, 56};
    // The close button shows once the animation fraction (offset in pages x 0.33) passes this.
    static constexpr double closeButtonFractionThreshold = 0.9;
    static constexpr std::chrono::milliseconds imageCyclePeriod{1500};
    static constexpr std::chrono::milliseconds imageCrossDissolveDuration{500};
    // Swaps shown each time a demonstration page comes into view (two near/far rounds); then the
    // pictures rest, so that a reader who stays on the page costs no drawing and no timer.
    static constexpr int imageSwapsPerVisit = 4;
    // The pages whose animated picture shows the slider and the face tracking.
    static constexpr int sliderPageIndex = 1;
    static constexpr int facePageIndex = 2;
    // The page that says what usage data is sent and how to turn it off. Usage data raised before
    // it has been on screen (on a first run) is held back by the analytics gate until then.
    static constexpr std::string_view privacyPageName = "Tutorial4";

    explicit TutorialViewController(std::unique_ptr<TutorialView> view);

    void viewDidLoad() override;
    void viewDidAppear() override;

    // The pages' scroll offset and page width changed (the view's scroll callback).
    void scrollViewDidScroll(double offsetX, double width);
    // One near/far swap of the two animated pictures. Appearance swaps once; then a swap follows
    // every `imageCyclePeriod` while a demonstration page is in view, `imageSwapsPerVisit` times
    // for each arrival on one.
    void performImageAnimations();
    void closeTapped();
    // Escape. A tutorial presented over another screen (opened from the settings) closes without
    // counting as finished; as the window's root (the first run) it has nowhere to go back to and
    // stays.
    void cancelTapped();

    TutorialView& view() { return *view_; }

    const int count = 4;
    // The layout names of the pages that loaded, in page order.
    std::vector<std::string> tutorials;
    std::optional<PropertyAnimator> propertyAnimator;
    const std::string tutorial1NearImage{"sliderNear"};
    const std::string tutorial1FarImage{"sliderFar"};
    const std::string tutorial2NearImage{"faceTutorialNear"};
    const std::string tutorial2FarImage{"faceTutorialFar"};
    // The animated pictures show the near images.
    bool isNearImage = true;
    std::weak_ptr<TutorialViewControllerDelegate> delegate;

private:
    std::weak_ptr<TutorialViewController> weakSelf();
    static bool isDemonstrationPage(int page) { return page == sliderPageIndex || page == facePageIndex; }
    // A demonstration page came into view: its swaps start again.
    void startImageVisit();
    // Arms the next swap unless one is already pending.
    void armImageSwap();

    std::unique_ptr<TutorialView> view_;
    bool imageCycleStarted_ = false;
    bool imageSwapPending_ = false;
    int imageSwapsLeft_ = 0;
    int currentPage_ = 0;
};

}  // namespace quorvilander
