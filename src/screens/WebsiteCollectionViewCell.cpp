#include "screens/WebsiteCollectionViewCell.h"

#include "browser/WebContentViewController.h"
#include "platform/Translation.h"

namespace quorvilander {

void WebsiteCollectionViewCell::awakeFromNib()
{
    setCornerRadius(cornerRadius);
    if (snapshotImageView) {
        snapshotImageView->setCornerRadius(cornerRadius);
        snapshotImageView->setClipsToBounds(true);
    }
}

void WebsiteCollectionViewCell::configureCell(const WebContentViewController& page, IndexPath position)
{
    indexPath = position;
    if (titleLabel)
        titleLabel->setText(page.currentTitle.value_or(std::string(_(untitledTitle.data()))));
    if (snapshotImageView) {
        // A page reads from its top-left corner: the card shows that part, scaled to cover the
        // card, rather than the middle of the page, which on a wide page cuts off its left edge.
        snapshotImageView->setContentMode(ContentMode::scaleAspectFillFromTopLeft);
        snapshotImageView->setImage(page.cachedSnapshot);
    }
}

void WebsiteCollectionViewCell::selectButtonTapped()
{
    auto target = delegate.lock();
    if (target && indexPath)
        target->didTapSelect(*indexPath);
}

void WebsiteCollectionViewCell::eraseButtonTapped()
{
    auto target = delegate.lock();
    if (target && indexPath)
        target->didTapErase(*indexPath);
}

}  // namespace quorvilander
