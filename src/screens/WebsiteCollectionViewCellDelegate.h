#pragma once

#include "ui/IndexPath.h"

namespace quorvilander {

// Told when one of a tab card's two buttons was tapped, with the position of the tab the card
// shows. The tab switcher is the delegate of every card.
class WebsiteCollectionViewCellDelegate {
public:
    virtual ~WebsiteCollectionViewCellDelegate() = default;
    virtual void didTapSelect(IndexPath indexPath) = 0;
    virtual void didTapErase(IndexPath indexPath) = 0;
};

}  // namespace quorvilander
