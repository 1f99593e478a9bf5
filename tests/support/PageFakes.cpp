/*
 * Drives the page fakes. FakePageWebView turns the test's engine events into calls on the weakly
 * held navigation delegate and on its progress and title observers; an event whose delegate has
 * gone reaches no one. FakeWebContentView stores each value the page sets in a public field and
 * appends a readable entry to `calls`. It holds panel-animation completions until finishAnimations
 * runs them.
 */
#include "support/PageFakes.h"

#include <sstream>
#include <utility>

namespace quorvilander::testing {

void FakePageWebView::commit(std::optional<std::string> url)
{
    // The URL is stored before the delegate is told, so a delegate that reads url() during
    // didCommitNavigation sees the new one.
    currentUrl = std::move(url);
    if (auto delegate = delegate_.lock())
        delegate->didCommitNavigation();
}

void FakePageWebView::readFilledForm(std::function<void(const FilledForm&)> answer)
{
    formQuestions.push_back(std::move(answer));
}

void FakePageWebView::answerFormQuestions(const FilledForm& form)
{
    // The list is emptied before answering, so a form question asked from inside an answer waits
    // for the next answerFormQuestions instead of being answered in this loop.
    auto questions = std::exchange(formQuestions, {});
    for (auto& answer : questions)
        answer(form);
}

void FakePageWebView::unload(const FilledForm& kept)
{
    unloaded = true;
    keptForm = kept;
}

void FakePageWebView::restore()
{
    // Only a restore of an unloaded view is counted: unload, then restore twice, gives
    // restoreCount 1. keptForm is left as it was.
    if (!unloaded)
        return;
    unloaded = false;
    ++restoreCount;
}

void FakePageWebView::reportProgress(double value)
{
    // The change carries the new value, then the old one: at progress 0.3, reportProgress(0.8)
    // notifies {0.8, 0.3} and leaves progress at 0.8.
    const double old = std::exchange(progress, value);
    progressObservers_.notify(ProgressChange{value, old});
}

void FakePageWebView::reportProgressWithoutNewValue()
{
    // The notification has no new value and the current progress as the old one; progress is left
    // unchanged.
    progressObservers_.notify(ProgressChange{std::nullopt, progress});
}

void FakePageWebView::changeTitle(std::optional<std::string> title)
{
    currentTitle = std::move(title);
    titleObservers_.notify();
}

void FakePageWebView::finish()
{
    if (auto delegate = delegate_.lock())
        delegate->didFinishNavigation();
}

void FakePageWebView::failProvisionally(std::optional<NavigationError> error)
{
    if (auto delegate = delegate_.lock())
        delegate->didFailProvisionalNavigation(error);
}

void FakePageWebView::failAfterCommit(std::optional<NavigationError> error)
{
    if (auto delegate = delegate_.lock())
        delegate->didFailNavigation(error);
}

namespace {

std::string panelName(BottomPanel panel)
{
    // Any panel other than fontOptions is named faceTracking.
    return panel == BottomPanel::fontOptions ? "fontOptions" : "faceTracking";
}

std::string numberText(double value)
{
    std::ostringstream text;
    // Uses default stream formatting, so 0.5 becomes "0.5" and 1.0 becomes "1", as in
    // "setProgress:1".
    text << value;
    return text.str();
}

}  // namespace

FakeWebContentView::FakeWebContentView()
    : fontOptions_(std::make_unique<FontOptionsView>(slider, haptics))
{
    faceTracking_.segmentedControl = &segmentedControl;
}

void FakeWebContentView::finishAnimations()
{
    // Completions are taken out before they run, so an animation started by a completion waits for
    // the next call. Empty completions are skipped.
    auto completions = std::exchange(pendingCompletions_, {});
    for (auto& completion : completions) {
        if (completion)
            completion();
    }
}

void FakeWebContentView::embedWebView(PageWebView& webView)
{
    embeddedWebView = &webView;
    calls.push_back("embedWebView");
}

void FakeWebContentView::removeWebView()
{
    embeddedWebView = nullptr;
    calls.push_back("removeWebView");
}

void FakeWebContentView::setUrlText(const std::string& text)
{
    fieldText = text;
    calls.push_back("setUrlText:" + text);
}

void FakeWebContentView::selectAllUrlText()
{
    calls.push_back("selectAllUrlText");
}

void FakeWebContentView::endEditing()
{
    calls.push_back("endEditing");
}

void FakeWebContentView::setProgressHidden(bool hidden)
{
    progressHidden = hidden;
    calls.push_back(hidden ? "hideProgress" : "showProgress");
}

void FakeWebContentView::setProgress(double progress)
{
    lastProgress = progress;
    calls.push_back("setProgress:" + numberText(progress));
}

void FakeWebContentView::setBackEnabled(bool enabled)
{
    backEnabled = enabled;
    calls.push_back(std::string("setBackEnabled:") + (enabled ? "true" : "false"));
}

void FakeWebContentView::setForwardEnabled(bool enabled)
{
    forwardEnabled = enabled;
    calls.push_back(std::string("setForwardEnabled:") + (enabled ? "true" : "false"));
}

void FakeWebContentView::setTabsButtonEnabled(bool enabled)
{
    // Unlike most setters, this one and setSettingsButtonEnabled write nothing to calls.
    tabsEnabled = enabled;
}

void FakeWebContentView::setSettingsButtonEnabled(bool enabled)
{
    settingsEnabled = enabled;
}

void FakeWebContentView::bringLockedScreenToFront()
{
    lockedScreenInFront = true;
    calls.push_back("lockedScreenToFront");
}

void FakeWebContentView::sendLockedScreenToBack()
{
    lockedScreenInFront = false;
    calls.push_back("lockedScreenToBack");
}

void FakeWebContentView::setFontOptionsButtonImage(const std::string& imageName)
{
    buttonImage = imageName;
    calls.push_back("buttonImage:" + imageName);
}

void FakeWebContentView::setPanelHidden(BottomPanel panel, bool hidden)
{
    panelHidden[panel] = hidden;
    calls.push_back((hidden ? "hide:" : "unhide:") + panelName(panel));
}

void FakeWebContentView::animatePanelTopConstraint(BottomPanel panel, double constant, std::function<void()> completion)
{
    // The constant is recorded at once, but the completion waits in pendingCompletions_ until
    // finishAnimations.
    panelConstant[panel] = constant;
    calls.push_back("animate:" + panelName(panel) + ":" + numberText(constant));
    pendingCompletions_.push_back(std::move(completion));
}

std::shared_ptr<Image> FakeWebContentView::snapshotWebViewContainer()
{
    calls.push_back("snapshot");
    return nextSnapshot;
}

}  // namespace quorvilander::testing
