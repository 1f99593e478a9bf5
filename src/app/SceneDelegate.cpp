#include "app/SceneDelegate.h"

#include <algorithm>
#include <utility>

#include "browser/PageScreens.h"
#include "storage/SettingsManager.h"
#include "ui/AddressOpening.h"
#include "ui/Storyboard.h"
#include "ui/ViewController.h"

namespace quorvilander {
namespace {
// Main thread only, like the scenes themselves.
std::vector<std::weak_ptr<SceneDelegate>>& sceneList()
{
    static std::vector<std::weak_ptr<SceneDelegate>> scenes;
    return scenes;
}
}  // namespace

std::vector<std::shared_ptr<SceneDelegate>> SceneDelegate::connectedScenes()
{
    auto& scenes = sceneList();
    std::erase_if(scenes, [](const auto& scene) { return scene.expired(); });
    std::vector<std::shared_ptr<SceneDelegate>> alive;
    for (const auto& scene : scenes)
        alive.push_back(scene.lock());
    return alive;
}

SceneDelegate::ActivationState SceneDelegate::activationState() const
{
    if (!window)
        return ActivationState::unattached;
    return window->isVisible() ? ActivationState::foregroundActive : ActivationState::background;
}

void SceneDelegate::sceneWillConnect(std::unique_ptr<Window> sceneWindow)
{
    if (!sceneWindow)
        return;
    window = std::move(sceneWindow);
    auto& scenes = sceneList();
    const bool known = std::any_of(scenes.begin(), scenes.end(), [this](const auto& scene) { return scene.lock().get() == this; });
    if (!known && !weak_from_this().expired())
        scenes.push_back(weak_from_this());
    // The tab commands find the window through this.
    PageScreens::shared().activeWindow = [] () -> Window* {
        for (const auto& scene : connectedScenes()) {
            if (scene->activationState() == ActivationState::foregroundActive)
                return scene->window.get();
        }
        return nullptr;
    };
    showInitialScreen();
}

void SceneDelegate::showInitialScreen()
{
    if (!window)
        return;
    auto& settings = SettingsManager::shared();
    std::shared_ptr<ViewController> first;
    const bool tutorialSeen = settings.userDefaults.boolForKey(settings.sawTutorialKey);
    if (tutorialSeen) {
        first = takeInitialPage();
    } else if (auto tutorial = instantiateFromStoryboard<TutorialViewController>()) {
        tutorial->delegate = weak_from_this();
        first = std::move(tutorial);
    }
    if (!first)
        return;
    window->setRootViewController(std::move(first));
    window->makeKeyAndVisible();
    tellOpeningProblem();
    deliverPendingAddress();
    // Starting the engine's processes and loading the start page takes a while; done behind the
    // tutorial, it is over by the time the user leaves it. After its first frame, so that the
    // tutorial itself comes up as fast as before.
    if (!tutorialSeen && !weak_from_this().expired()) {
        window->afterNextFrame([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->preparePage();
        });
    }
}

void SceneDelegate::preparePage()
{
    if (preparedPage_ || !window)
        return;
    preparedPage_ = Storyboard::main().instantiateInitialViewController();
    if (!preparedPage_)
        return;
    // Its view made, the page loads its first address; out of sight in the window, the engine
    // also lays it out and draws it, which on a first run (nothing compiled or cached yet) is
    // what takes longest.
    preparedPage_->loadViewIfNeeded();
    window->prepareOutOfSight(preparedPage_);
}

std::shared_ptr<ViewController> SceneDelegate::takeInitialPage()
{
    if (preparedPage_)
        return std::exchange(preparedPage_, nullptr);
    return Storyboard::main().instantiateInitialViewController();
}

void SceneDelegate::tellOpeningProblem()
{
    // The store started afresh or keeps this run's changes in memory: the user learns it once,
    // with where the old file is, rather than finding the tutorial and an empty history.
    if (auto problem = SettingsManager::shared().userDefaults.takeOpeningProblem())
        window->showNotice(describeForUser(*problem));
}

void SceneDelegate::tutorialDidFinish()
{
    showInitialScreen();
}

void SceneDelegate::openAddress(const std::string& text)
{
    pendingAddress_ = text;
    deliverPendingAddress();
}

void SceneDelegate::deliverPendingAddress()
{
    if (!pendingAddress_ || !window)
        return;
    auto* page = dynamic_cast<AddressOpening*>(window->rootViewController().get());
    if (!page)
        return;
    while (!window->presentedViewControllers().empty())
        window->dismissPresented(false);
    auto text = std::move(*pendingAddress_);
    pendingAddress_.reset();
    page->openAddress(text);
}

}  // namespace quorvilander
