#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Image.h"
#include "platform/PageWebView.h"

namespace quorvilander {

class FaceTrackingView;
class FontOptionsView;

// The two panels that slide up from the bottom edge of the page.
enum class BottomPanel { fontOptions, faceTracking };

// What the browser page shows, as its controller tells it: the address field, the progress bar,
// the navigation buttons, the overlay over the page while the address is edited, the panel
// button's image and the two bottom panels. Every animated change takes the page's 0.2 s with the
// ease-in curve. Main thread only.
class WebContentView {
public:
    virtual ~WebContentView() = default;

    // Puts the web view into its container with its four edges pinned to the container's.
    virtual void embedWebView(PageWebView& webView) = 0;
    // Takes the embedded web view out of its container (before the page unloads it); the
    // container shows nothing until a web view is embedded again.
    virtual void removeWebView() = 0;

    virtual std::string urlText() const = 0;
    virtual void setUrlText(const std::string& text) = 0;
    virtual void selectAllUrlText() = 0;
    // Ends editing anywhere on the page: the address field gives up the keyboard.
    virtual void endEditing() = 0;

    virtual void setProgressHidden(bool hidden) = 0;
    virtual void setProgress(double progress) = 0;

    // Enables or disables the button with an animated transition.
    virtual void setBackEnabled(bool enabled) = 0;
    virtual void setForwardEnabled(bool enabled) = 0;
    // The tab switcher and settings buttons work only where their screens exist.
    virtual void setTabsButtonEnabled(bool enabled) = 0;
    virtual void setSettingsButtonEnabled(bool enabled) = 0;

    // Brings the overlay over the page to the front, or sends it to the back, animated.
    virtual void bringLockedScreenToFront() = 0;
    virtual void sendLockedScreenToBack() = 0;

    // Shows the named image (one of the app's images) on the panel button.
    virtual void setFontOptionsButtonImage(const std::string& imageName) = 0;

    virtual void setPanelHidden(BottomPanel panel, bool hidden) = 0;
    // Moves the panel's top edge to `constant` pixels from the page's bottom edge (0: just below
    // it, out of sight; negative: that many pixels shown) and runs the completion once the move
    // has ended, also when it was cut short.
    virtual void animatePanelTopConstraint(BottomPanel panel, double constant, std::function<void()> completion) = 0;

    // The panels' behaviour objects, owned by the view.
    virtual FontOptionsView& fontOptionsView() = 0;
    virtual FaceTrackingView& faceTrackingView() = 0;

    // The web view's container as it is drawn now; nothing when it cannot be drawn.
    virtual std::shared_ptr<Image> snapshotWebViewContainer() = 0;
};

}  // namespace quorvilander
