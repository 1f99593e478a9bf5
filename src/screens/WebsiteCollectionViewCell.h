#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "screens/WebsiteCollectionViewCellDelegate.h"
#include "ui/IndexPath.h"
#include "platform/Translation.h"

namespace quorvilander {

class Image;
class WebContentViewController;

// One card of the tab switcher: the page's snapshot and title, a select button and an erase
// button. The host makes a card from the layout named after the class and hands its label and
// picture to the card as outlets; the card fills them from a page and forwards its buttons to its
// delegate with the position it was last configured with. Main thread only.
class WebsiteCollectionViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "WebsiteCollectionViewCell";
    static constexpr double cornerRadius = 4;
    // Shown while the page has no title yet.
    static constexpr std::string_view untitledTitle = N_("Tab");

    // How a picture fills its view: stretched, whole inside it, covering it (cut evenly at two
    // edges), or covering it from its top-left corner (cut at the right and bottom edges only).
    enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, scaleAspectFillFromTopLeft };

    // The card's title label.
    class TitleLabel {
    public:
        virtual ~TitleLabel() = default;
        virtual void setText(const std::string& text) = 0;
    };

    // The card's picture.
    class SnapshotImageView {
    public:
        virtual ~SnapshotImageView() = default;
        virtual void setContentMode(ContentMode mode) = 0;
        // nullptr shows no picture.
        virtual void setImage(std::shared_ptr<Image> image) = 0;
        virtual void setCornerRadius(double radius) = 0;
        virtual void setClipsToBounds(bool clips) = 0;
    };

    virtual ~WebsiteCollectionViewCell() = default;

    // Outlets, owned by the host's card; null when the layout lacks them.
    TitleLabel* titleLabel = nullptr;
    SnapshotImageView* snapshotImageView = nullptr;
    std::weak_ptr<WebsiteCollectionViewCellDelegate> delegate;
    // The position of the tab the card shows; empty until the card is configured.
    std::optional<IndexPath> indexPath;

    // Once, when the card has been made from its layout: rounds the card and its picture.
    void awakeFromNib();
    // Shows the page's title (or "Tab") and snapshot (or none) and remembers the position.
    void configureCell(const WebContentViewController& page, IndexPath position);

    // The buttons: forwarded to the delegate, when there is one and the card has a position.
    void selectButtonTapped();
    void eraseButtonTapped();

protected:
    // Rounds the corners of the card itself.
    virtual void setCornerRadius(double radius) = 0;
};

}  // namespace quorvilander
