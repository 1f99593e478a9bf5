#include "app/SceneDelegate.h"

#include "app/AddressOpening.h"
#include "app/Storyboard.h"
#include "app/ViewController.h"
#include "storage/SettingsManager.h"

namespace quorvilander {

void SceneDelegate::sceneWillConnect(std::unique_ptr<Window> sceneWindow)
{
    if (!sceneWindow)
        return;
    window = std::move(sceneWindow);
    showInitialScreen();
}

void SceneDelegate::showInitialScreen()
{
    if (!window)
        return;
    auto& settings = SettingsManager::shared();
    std::shared_ptr<ViewController> first;
    if (settings.userDefaults.boolForKey(settings.sawTutorialKey)) {
        first = Storyboard::main().instantiateInitialViewController();
    } else if (auto tutorial = instantiateFromStoryboard<TutorialViewController>()) {
        tutorial->delegate = weak_from_this();
        first = std::move(tutorial);
    }
    if (!first)
        return;
    window->setRootViewController(std::move(first));
    window->makeKeyAndVisible();
    deliverPendingAddress();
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
