#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"
#include "screens/WebsiteCollectionViewCell.h"

namespace quorvilander::linux_host {

// A tab card on GTK, made from a layout (normally "WebsiteCollectionViewCell"): the square
// "QvSquareBin" named after the layout, its GtkLabel "titleLabel", its "QvSnapshotView"
// "snapshotImageView", and the GtkButtons "selectButton" and "eraseButton". The card's rounded
// corners are a style of its own square.
class GtkWebsiteCollectionViewCell final : public WebsiteCollectionViewCell {
public:
    // The card from its layout, awoken; nothing when the layout is missing or holds no square.
    static std::unique_ptr<GtkWebsiteCollectionViewCell> load(const std::string& layoutName);
    ~GtkWebsiteCollectionViewCell() override;
    GtkWebsiteCollectionViewCell(const GtkWebsiteCollectionViewCell&) = delete;
    GtkWebsiteCollectionViewCell& operator=(const GtkWebsiteCollectionViewCell&) = delete;

    GtkWidget* widget() const { return root_.get(); }
    GtkWidget* titleWidget() const { return title_.get(); }
    GtkWidget* snapshotWidget() const { return snapshot_.get(); }
    GtkWidget* selectButton() const { return selectButton_.get(); }
    GtkWidget* eraseButton() const { return eraseButton_.get(); }
    double cardCornerRadius() const { return cornerRadius_; }

    // The side the card takes when the window leaves it room.
    void setNaturalSide(int side);

protected:
    void setCornerRadius(double radius) override;

private:
    class Label;
    class Picture;

    explicit GtkWebsiteCollectionViewCell(GtkBuilder* builder, const std::string& layoutName);
    static void selectClicked(GtkButton*, gpointer self);
    static void eraseClicked(GtkButton*, gpointer self);

    GObjectPtr<GtkWidget> root_;
    GObjectPtr<GtkWidget> title_;
    GObjectPtr<GtkWidget> snapshot_;
    GObjectPtr<GtkWidget> selectButton_;
    GObjectPtr<GtkWidget> eraseButton_;
    GObjectPtr<GtkCssProvider> cornerStyle_;
    std::unique_ptr<Label> label_;
    std::unique_ptr<Picture> picture_;
    double cornerRadius_ = 0;
    // Last, so that the handlers go first.
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
