#pragma once

#include <cstddef>
#include <string_view>

#include "ui/IndexPath.h"

namespace quorvilander {

class WebsiteCollectionViewCell;

// What the grid of tab cards asks while it lays itself out: the controller answers from the open
// tabs as they are at that moment.
class NavigationTabsViewDataSource {
public:
    virtual ~NavigationTabsViewDataSource() = default;
    virtual std::size_t numberOfItemsInSection(std::size_t section) const = 0;
    // The card for the item, configured; nullptr makes the grid show an empty plain cell there.
    virtual WebsiteCollectionViewCell* cellForItemAt(IndexPath indexPath) = 0;
    // The side of the item's square, in logical pixels, for a window of that width.
    virtual double sizeForItemAt(IndexPath indexPath, double windowWidth) const = 0;
};

// The tab switcher's grid as its controller sees it: one section of cards that the grid reuses
// from one reload to the next.
class NavigationTabsView {
public:
    virtual ~NavigationTabsView() = default;

    // The grid asks this source from now on; nullptr stops it asking.
    virtual void setDataSource(NavigationTabsViewDataSource* dataSource) = 0;
    // Makes the named card layout available to the grid.
    virtual void registerCellNib(std::string_view reuseIdentifier) = 0;
    // A card for the position: one the grid made earlier, or a new one from the registered layout
    // of that name. nullptr when no such layout is registered or it does not make a card.
    virtual WebsiteCollectionViewCell* dequeueReusableCell(std::string_view reuseIdentifier, IndexPath indexPath) = 0;
    // Asks the data source for everything again.
    virtual void reloadData() = 0;
    // Puts the keyboard focus on the item's card, when it has one.
    virtual void focusItem(IndexPath indexPath) = 0;
};

}  // namespace quorvilander
