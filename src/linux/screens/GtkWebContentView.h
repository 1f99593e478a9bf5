#pragma once

#include <adwaita.h>

#include <map>
#include <memory>

#include "browser/WebContentView.h"
#include "linux/screens/FaceTrackingPanel.h"
#include "linux/screens/FontOptionsPanel.h"
#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"
#include "linux/ui/WidgetAnimation.h"
#include "linux/webkit/ReaderView.h"

namespace quorvilander {
class WebContentViewController;
}

namespace quorvilander::linux_host {

// The browser page on GTK (layout "WebContentViewController"): the address field in the header
// bar, the page with its progress bar, editing overlay and sliding panels, and the bottom bar.
// Buttons, keys and the address field go to the page's controller through the "page" actions;
// the widget may outlive this object, which disconnects everything it connected.
//
// Keys: Ctrl+L or F6 edits the address, Enter loads it, Escape leaves the field or closes a
// panel, Alt+Left and Alt+Right go back and forward, F5 and Ctrl+R reload, Ctrl+plus, Ctrl+minus
// and Ctrl+0 step the text size like the slider.
class GtkWebContentView final : public WebContentView {
public:
    // The widest a bottom panel grows on a large window.
    static constexpr int maximumPanelWidth = 640;

    explicit GtkWebContentView(std::weak_ptr<WebContentViewController> controller);
    ~GtkWebContentView() override;
    GtkWebContentView(const GtkWebContentView&) = delete;
    GtkWebContentView& operator=(const GtkWebContentView&) = delete;

    GtkWidget* widget() const { return root_.get(); }

    // Parts of the page, for the window host and for tests.
    GtkEntry* urlTextField() const { return urlTextField_; }
    GtkProgressBar* progressView() const { return progressView_; }
    GtkWidget* lockedScreenView() const { return lockedScreenView_; }
    GtkWidget* webViewContainer() const { return webViewContainer_; }
    GtkWidget* fontOptionsButton() const { return fontOptionsButton_; }
    GtkWidget* fontOptionsButtonImage() const { return fontOptionsButtonImage_; }
    GtkWidget* readerButton() const { return readerButton_; }
    // The tab's reader view; nullptr until a web view is embedded.
    ReaderView* readerView() const { return reader_.get(); }
    GtkWidget* panelWidget(BottomPanel panel) const;
    double panelTopConstant(BottomPanel panel) const;
    FontOptionsPanel& fontOptionsPanel() { return fontOptionsPanel_; }
    FaceTrackingPanel& faceTrackingPanel() { return faceTrackingPanel_; }
    GActionGroup* actions() const { return G_ACTION_GROUP(actions_.get()); }

    void embedWebView(PageWebView& webView) override;
    void removeWebView() override;
    std::string urlText() const override;
    void setUrlText(const std::string& text) override;
    void selectAllUrlText() override;
    void endEditing() override;
    void setProgressHidden(bool hidden) override;
    void setProgress(double progress) override;
    void setBackEnabled(bool enabled) override;
    void setForwardEnabled(bool enabled) override;
    void setTabsButtonEnabled(bool enabled) override;
    void setSettingsButtonEnabled(bool enabled) override;
    void bringLockedScreenToFront() override;
    void sendLockedScreenToBack() override;
    void setFontOptionsButtonImage(const std::string& imageName) override;
    void setPanelHidden(BottomPanel panel, bool hidden) override;
    void animatePanelTopConstraint(BottomPanel panel, double constant, std::function<void()> completion) override;
    FontOptionsView& fontOptionsView() override { return fontOptionsPanel_.fontOptionsView(); }
    FaceTrackingView& faceTrackingView() override { return faceTrackingPanel_.faceTrackingView(); }
    std::shared_ptr<Image> snapshotWebViewContainer() override;

private:
    struct PanelSlot {
        GtkWidget* widget = nullptr;
        double constant = 0;
        // Counts moves; a move that a newer one replaced does nothing more.
        unsigned moves = 0;
        std::unique_ptr<WidgetAnimation> animation;
    };

    // Runs the page's 0.2 s ease-in animation; `frame` gets the curve's progress. The animation
    // replaces whatever `slot` held.
    static void animate(std::unique_ptr<WidgetAnimation>& slot, GtkWidget* widget,
                        std::function<void(double progress)> frame, std::function<void()> done);
    void installActions();
    void installShortcuts();
    void setActionEnabled(const char* name, bool enabled);
    void dropReaderView();
    void attachReaderView(WebKitWebView* page);
    // Shows the page's view or the reader's as the reader's state says, and sets its button.
    void showReaderState();
    void backPressed();
    PanelSlot& slot(BottomPanel panel) { return panels_.at(panel); }
    static gboolean placePanel(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation, gpointer self);

    std::weak_ptr<WebContentViewController> controller_;
    FontOptionsPanel fontOptionsPanel_;
    FaceTrackingPanel faceTrackingPanel_;
    GObjectPtr<GtkWidget> root_;
    GtkEntry* urlTextField_ = nullptr;
    GtkWidget* pageOverlay_ = nullptr;
    GtkWidget* webViewContainer_ = nullptr;
    GtkWidget* webViewWidget_ = nullptr;
    GtkProgressBar* progressView_ = nullptr;
    GtkWidget* lockedScreenView_ = nullptr;
    GtkWidget* fontOptionsButton_ = nullptr;
    GtkWidget* fontOptionsButtonImage_ = nullptr;
    GtkWidget* readerButton_ = nullptr;
    GtkWidget* readerWidget_ = nullptr;
    std::unique_ptr<ReaderView> reader_;
    // A font chosen in the settings (shown over the page) reaches the reader view on screen.
    std::unique_ptr<Observation> readerFontObservation_;
    // Whether the page's own history has a page behind it.
    bool pageCanGoBack_ = false;
    GObjectPtr<GSimpleActionGroup> actions_;
    GtkEventController* shortcuts_ = nullptr;
    std::map<BottomPanel, PanelSlot> panels_;
    unsigned lockedScreenFades_ = 0;
    std::unique_ptr<WidgetAnimation> lockedScreenFade_;
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
