#pragma once

#include <memory>
#include <string_view>

#include "screens/NavigationTabsView.h"
#include "screens/WebsiteCollectionViewCellDelegate.h"
#include "ui/ViewController.h"
#include "platform/Translation.h"

namespace quorvilander {

// The tab switcher: a card for every open tab, newest first, shown in a navigation container with
// "OK" and an add button. Selecting a card fades the window over to that tab's page; erasing one
// closes its tab, and erasing the last one forgets the last page and opens a new tab. The screen
// keeps no state of its own: every count and card is read from the open tabs when the grid asks.
// Main thread only.
class NavigationTabsViewController final : public ViewController,
                                           public NavigationTabsViewDataSource,
                                           public WebsiteCollectionViewCellDelegate {
public:
    static constexpr std::string_view screenTitle = N_("Tabs");
    static constexpr std::string_view okButtonTitle = N_("OK");
    // A card is as wide as the window less this, and square.
    static constexpr double itemInset = 32;
    // Cards never grow beyond those of a phone of this width; a wider window shows them side by side.
    static constexpr double phoneWidth = 360;

    explicit NavigationTabsViewController(std::unique_ptr<NavigationTabsView> view);
    ~NavigationTabsViewController() override;

    // The grid.
    NavigationTabsView* collectionView() const { return view_.get(); }

    void viewDidLoad() override;
    void viewDidAppear() override;

    // NavigationTabsViewDataSource
    std::size_t numberOfItemsInSection(std::size_t section) const override;
    WebsiteCollectionViewCell* cellForItemAt(IndexPath indexPath) override;
    double sizeForItemAt(IndexPath indexPath, double windowWidth) const override;

    // The bar's buttons.
    void okTapped();
    void addTab();

    // WebsiteCollectionViewCellDelegate
    void didTapSelect(IndexPath indexPath) override;
    void didTapErase(IndexPath indexPath) override;

private:
    std::shared_ptr<NavigationTabsViewController> sharedSelf();

    std::unique_ptr<NavigationTabsView> view_;
};

}  // namespace quorvilander
