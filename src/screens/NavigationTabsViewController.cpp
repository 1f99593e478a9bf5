/*
 * Answers the tab switcher's grid from NavigationManager's open tabs and turns bar and card taps
 * into tab commands. Counts, cards and sizes are read when the grid asks, and no copy is kept
 * here. Adding, selecting and erasing first take a strong reference to the controller, since each
 * may hand the tab commands a callback that closes this screen without animation.
 */
#include "screens/NavigationTabsViewController.h"

#include <algorithm>

#include "analytics/QuorvilanderAnalytics.h"
#include "browser/NavigationManager.h"
#include "browser/TabCommands.h"
#include "browser/WebContentViewController.h"
#include "screens/WebsiteCollectionViewCell.h"
#include "storage/SettingsManager.h"
#include "ui/Window.h"
#include "platform/Translation.h"

namespace quorvilander {

NavigationTabsViewController::NavigationTabsViewController(std::unique_ptr<NavigationTabsView> view)
    : view_(std::move(view))
{
}

NavigationTabsViewController::~NavigationTabsViewController()
{
    // Unhooks the grid so it stops asking a controller that is being destroyed; a controller built
    // without a grid has nothing to unhook.
    if (view_)
        view_->setDataSource(nullptr);
}

// Empty when no shared_ptr owns this controller, so a caller that stores or holds the result then
// holds nothing.
std::shared_ptr<NavigationTabsViewController> NavigationTabsViewController::sharedSelf()
{
    return std::static_pointer_cast<NavigationTabsViewController>(weak_from_this().lock());
}

void NavigationTabsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The bar buttons hold the screen weakly, so a button that outlives it does nothing instead of
    // keeping it alive.
    std::weak_ptr<NavigationTabsViewController> weakSelf = sharedSelf();
    auto& item = navigationItem();
    item.title = _(screenTitle.data());
    item.leftBarButtonItem = BarButtonItem{_(okButtonTitle.data()), BarButtonItem::Style::done,
                                           BarButtonItem::SystemItem::none, [weakSelf] {
                                               if (auto self = weakSelf.lock())
                                                   self->okTapped();
                                           }};
    item.rightBarButtonItem = BarButtonItem{{}, BarButtonItem::Style::plain, BarButtonItem::SystemItem::add, [weakSelf] {
                                                if (auto self = weakSelf.lock())
                                                    self->addTab();
                                            }};
    if (!view_)
        return;
    view_->registerCellNib(WebsiteCollectionViewCell::reuseIdentifier);
    view_->setDataSource(this);
    view_->reloadData();
}

void NavigationTabsViewController::viewDidAppear()
{
    // The keyboard starts on the card of the page that opened the switcher, else on the newest.
    if (!view_)
        return;
    const auto& tabs = NavigationManager::shared().currentTabs;
    if (tabs.empty())
        return;
    std::size_t row = 0;
    if (Window* window = findSceneWindow()) {
        auto root = window->rootViewController();
        // Tabs are matched by controller identity: if the second of three tabs owns the root,
        // focus goes to row 1.
        auto found = std::find_if(tabs.begin(), tabs.end(), [&](const NavigationTab& tab) { return tab.controller == root; });
        if (found != tabs.end())
            row = static_cast<std::size_t>(found - tabs.begin());
    }
    view_->focusItem(IndexPath{0, row});
}

std::size_t NavigationTabsViewController::numberOfItemsInSection(std::size_t) const
{
    return NavigationManager::shared().currentTabs.size();
}

WebsiteCollectionViewCell* NavigationTabsViewController::cellForItemAt(IndexPath indexPath)
{
    auto* cell = view_->dequeueReusableCell(WebsiteCollectionViewCell::reuseIdentifier, indexPath);
    if (!cell)
        return nullptr;
    const auto& tabs = NavigationManager::shared().currentTabs;
    // A position past the end of the tab list, or a tab with no page controller, gets the reused
    // card back without configuring it.
    if (indexPath.row < tabs.size() && tabs[indexPath.row].controller)
        cell->configureCell(*tabs[indexPath.row].controller, indexPath);
    cell->delegate = sharedSelf();
    return cell;
}

double NavigationTabsViewController::sizeForItemAt(IndexPath, double windowWidth) const
{
    // Width 320 gives min(320, 360) − 32 = 288; width 1024 gives 360 − 32 = 328; a window narrower
    // than 32 gives 0 rather than a negative size.
    return std::max(0.0, std::min(windowWidth, phoneWidth) - itemInset);
}

void NavigationTabsViewController::okTapped()
{
    dismissViewController(true);
}

void NavigationTabsViewController::addTab()
{
    // Closing the screen may drop the last other reference to it.
    auto self = sharedSelf();
    openNewTab([this] { dismissViewController(false); });
}

void NavigationTabsViewController::didTapSelect(IndexPath indexPath)
{
    auto self = sharedSelf();
    switchToTab(indexPath.row, [this] { dismissViewController(false); });
}

void NavigationTabsViewController::didTapErase(IndexPath indexPath)
{
    auto self = sharedSelf();
    // The grid is reloaded before a replacement tab is opened, so the erased card leaves the grid
    // even when the screen then closes.
    const bool noTabLeft = closeTab(indexPath.row);
    if (view_)
        view_->reloadData();
    if (noTabLeft)
        openTabAfterTheLast([this] { dismissViewController(false); });
}

}  // namespace quorvilander
