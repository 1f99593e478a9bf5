/*
 * Provides fakes for the browser page's web view, text-size slider, segmented control, content
 * view, resource bundle and image. Their state is held in public fields that the test sets and
 * reads directly, with no locking. A test sets the engine's state fields of FakePageWebView and
 * then calls its event methods to push commits, progress, titles and failures through the same
 * delegate and observer callbacks the page subscribed to. FakeWebContentView records the page's
 * side in fields and in the ordered `calls` list.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/FontOptionsView.h"
#include "browser/WebContentView.h"
#include "facetracking/FaceTrackingView.h"
#include "platform/ObserverList.h"
#include "platform/PageWebView.h"
#include "platform/ResourceBundle.h"
#include "support/Fakes.h"

namespace quorvilander::testing {

// A web view that records what it is asked and plays the engine's part on request: commits,
// progress, titles, finishes and failures reach the page through the same callbacks a real engine
// uses.
class FakePageWebView final : public PageWebView {
public:
    // Asked of the web view.
    std::vector<UrlRequest> loads;
    // Scripts passed to evaluateJavaScript, in order; no result is ever produced.
    std::vector<std::string> scripts;
    int backCount = 0;
    int forwardCount = 0;
    int reloadCount = 0;
    // The last value passed to setAllowsBackForwardNavigationGestures.
    bool gesturesAllowed = false;

    // The engine's state, set by the test.
    std::optional<std::string> currentTitle;
    std::optional<std::string> currentUrl;
    // Returned by canGoBack and changed by nothing else, so goBack only counts and does not alter
    // this.
    bool backPossible = false;
    bool forwardPossible = false;
    // Returned by estimatedProgress; reportProgress replaces it, and it supplies the old value in
    // progress notifications.
    double progress = 0;

    void load(const UrlRequest& request) override { loads.push_back(request); }
    void goBack() override { ++backCount; }
    void goForward() override { ++forwardCount; }
    void reload() override { ++reloadCount; }
    bool canGoBack() const override { return backPossible; }
    bool canGoForward() const override { return forwardPossible; }
    std::optional<std::string> title() const override { return currentTitle; }
    std::optional<std::string> url() const override { return currentUrl; }
    double estimatedProgress() const override { return progress; }
    void evaluateJavaScript(const std::string& script) override { scripts.push_back(script); }
    std::unique_ptr<Observation> observeEstimatedProgress(std::function<void(const ProgressChange&)> handler) override
    {
        return progressObservers_.add(std::move(handler));
    }
    std::unique_ptr<Observation> observeTitle(std::function<void()> handler) override
    {
        return titleObservers_.add(std::move(handler));
    }
    // Held weakly, so the fake never keeps the delegate alive; once the delegate is destroyed,
    // engine events reach nobody.
    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) override { delegate_ = std::move(delegate); }
    void setAllowsBackForwardNavigationGestures(bool allowed) override { gesturesAllowed = allowed; }
    // Questions about the filled form wait for `answerFormQuestions`.
    void readFilledForm(std::function<void(const FilledForm&)> answer) override;
    void unload(const FilledForm& kept) override;
    void restore() override;
    // True between an unload and the next restore.
    bool isUnloaded() const override { return unloaded; }

    // Pending form callbacks in the order they were asked, until answerFormQuestions takes them
    // all.
    std::vector<std::function<void(const FilledForm&)>> formQuestions;
    void answerFormQuestions(const FilledForm& form);
    bool unloaded = false;
    int restoreCount = 0;
    // The form from the last unload; empty until the first one.
    std::optional<FilledForm> keptForm;

    // Null when no delegate was set or it has been destroyed.
    std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const { return delegate_.lock(); }
    // Live observations (not yet invalidated).
    std::size_t progressObserverCount() const { return progressObservers_.size(); }
    std::size_t titleObserverCount() const { return titleObservers_.size(); }

    // The engine's events.
    void commit(std::optional<std::string> url);
    void reportProgress(double value);
    void reportProgressWithoutNewValue();
    void changeTitle(std::optional<std::string> title);
    void finish();
    void failProvisionally(std::optional<NavigationError> error);
    void failAfterCommit(std::optional<NavigationError> error);

private:
    std::weak_ptr<WebViewNavigationDelegate> delegate_;
    ObserverList<const ProgressChange&> progressObservers_;
    ObserverList<> titleObservers_;
};

// A text-size slider that remembers where it was put.
class RecordingSlider final : public FontOptionsSlider {
public:
    // Every call is appended, so a test can check the whole history of positions and their
    // animations.
    void setValue(double value, SliderAnimation animation) override { positions.push_back({value, animation}); }
    void setLowerEnd(double value) override { lowerEnd = value; }
    double lowerEnd = 0;
    struct Position {
        double value;
        SliderAnimation animation;
        friend bool operator==(const Position&, const Position&) = default;
    };
    std::vector<Position> positions;
};

class RecordingSegmentedControl final : public SegmentedControl {
public:
    int selectedSegmentIndex() const override { return index; }
    void setSelectedSegmentIndex(int newIndex) override { index = newIndex; }
    // -1 until the page selects a segment.
    int index = -1;
};

// The page's view as a record of what the page told it. Each call is also written to `calls` in
// order ("setUrlText:...", "setProgress:0", ...). Panel animations end when the test says so.
class FakeWebContentView final : public WebContentView {
public:
    FakeWebContentView();

    std::vector<std::string> calls;
    std::string fieldText;
    // Starts hidden, as it does before the page shows progress.
    bool progressHidden = true;
    // The optional fields stay empty until the page first sets them, so a test can tell "never
    // set" from false or 0.
    std::optional<double> lastProgress;
    std::optional<bool> backEnabled;
    std::optional<bool> forwardEnabled;
    std::optional<bool> tabsEnabled;
    std::optional<bool> settingsEnabled;
    bool lockedScreenInFront = false;
    std::string buttonImage;
    // Both panels start hidden with top constant 0. setPanelHidden and animatePanelTopConstraint
    // overwrite these entries.
    std::map<BottomPanel, bool> panelHidden{{BottomPanel::fontOptions, true}, {BottomPanel::faceTracking, true}};
    std::map<BottomPanel, double> panelConstant{{BottomPanel::fontOptions, 0}, {BottomPanel::faceTracking, 0}};
    // Non-owning; null before embedWebView and after removeWebView.
    PageWebView* embeddedWebView = nullptr;
    // What the next snapshot gives.
    std::shared_ptr<Image> nextSnapshot;

    // These must stay declared before fontOptions_, which the constructor builds over the slider
    // and haptics.
    RecordingSlider slider;
    RecordingSegmentedControl segmentedControl;
    CountingHaptics haptics;

    // Runs the completions of the panel moves started so far.
    void finishAnimations();

    void embedWebView(PageWebView& webView) override;
    void removeWebView() override;
    std::string urlText() const override { return fieldText; }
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
    FontOptionsView& fontOptionsView() override { return *fontOptions_; }
    FaceTrackingView& faceTrackingView() override { return faceTracking_; }
    std::shared_ptr<Image> snapshotWebViewContainer() override;

private:
    std::unique_ptr<FontOptionsView> fontOptions_;
    // Wired to segmentedControl in the constructor.
    FaceTrackingView faceTracking_;
    std::vector<std::function<void()>> pendingCompletions_;
};

// Resources by name; a name without an entry is missing.
class FakeResourceBundle final : public ResourceBundle {
public:
    std::map<std::string, std::string> urls;
    std::optional<std::string> urlForResource(const std::string& name, const std::string& extension) const override
    {
        // The key is the name, a dot and the extension: urlForResource("page", "html") looks up
        // "page.html".
        auto found = urls.find(name + "." + extension);
        return found == urls.end() ? std::nullopt : std::optional(found->second);
    }
};

// A picture of a given size.
class FakeImage final : public Image {
public:
    FakeImage(int width, int height) : width_(width), height_(height) {}
    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }

private:
    int width_, height_;
};

}  // namespace quorvilander::testing
