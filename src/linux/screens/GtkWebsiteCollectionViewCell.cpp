/*
 * Builds the GTK side of a tab card from a GtkBuilder layout and plugs it into the shared cell.
 * load() loads the layout, and the constructor retains the root square along with the title,
 * picture and buttons, each of which may be missing. awakeFromNib() is called only when the root
 * is a QvSquareBin. Two small adapters, Label and Picture, take the place of the shared cell's
 * titleLabel and snapshotImageView and forward to the GTK widgets. Button clicks reach the shared
 * cell's tap handlers through static trampolines, and each corner radius change replaces a CSS
 * provider on the root.
 */
#include "linux/screens/GtkWebsiteCollectionViewCell.h"

#include <cmath>

#include "linux/screens/TabCardWidgets.h"
#include "linux/ui/LayoutResource.h"
#include "linux/ui/TextureImage.h"
#include "platform/TextFormat.h"
#include "platform/Translation.h"

namespace quorvilander::linux_host {
namespace {

// The widget of the layout with that id when it is of the kind, else nothing.
GObjectPtr<GtkWidget> retainWidget(GtkBuilder* builder, const char* id, GType type, bool (*isKind)(GtkWidget*) = nullptr)
{
    GtkWidget* widget = layoutObject<GtkWidget>(builder, id, type);
    // Returns null when the id is absent or isKind rejects the widget; otherwise the widget is
    // retained, so the card holds a reference of its own.
    if (!widget || (isKind && !isKind(widget)))
        return {};
    return GObjectPtr<GtkWidget>::retain(widget);
}

SnapshotContentMode snapshotMode(WebsiteCollectionViewCell::ContentMode mode)
{
    switch (mode) {
    case WebsiteCollectionViewCell::ContentMode::scaleAspectFit:
        return SnapshotContentMode::scaleAspectFit;
    case WebsiteCollectionViewCell::ContentMode::scaleAspectFill:
        return SnapshotContentMode::scaleAspectFill;
    case WebsiteCollectionViewCell::ContentMode::scaleAspectFillFromTopLeft:
        return SnapshotContentMode::scaleAspectFillFromTopLeft;
    // scaleToFill breaks out to the final return, and any value outside the four cases ends there
    // too.
    case WebsiteCollectionViewCell::ContentMode::scaleToFill:
        break;
    }
    return SnapshotContentMode::scaleToFill;
}

}  // namespace

// The card's title; the card's two buttons are read out by assistive technology with it, since
// what they show is a picture and a cross.
class GtkWebsiteCollectionViewCell::Label final : public TitleLabel {
public:
    Label(GtkWidget* label, GtkWidget* selectButton, GtkWidget* eraseButton)
        : label_(label), selectButton_(selectButton), eraseButton_(eraseButton)
    {
    }
    void setText(const std::string& text) override
    {
        gtk_label_set_text(GTK_LABEL(label_), text.c_str());
        // Either button may be missing from the layout. Each one present gets the title as its
        // accessible label; the erase button gets it through the translated "Close %1$s", so a
        // title "News" reads "Close News" in English.
        if (selectButton_)
            gtk_accessible_update_property(GTK_ACCESSIBLE(selectButton_), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
        if (eraseButton_)
            gtk_accessible_update_property(GTK_ACCESSIBLE(eraseButton_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                           formatText(_("Close %1$s"), text.c_str()).c_str(), -1);
    }

private:
    GtkWidget* label_;
    GtkWidget* selectButton_;
    GtkWidget* eraseButton_;
};

class GtkWebsiteCollectionViewCell::Picture final : public SnapshotImageView {
public:
    explicit Picture(GtkWidget* view) : view_(view) {}
    void setContentMode(ContentMode mode) override { snapshotViewSetContentMode(view_, snapshotMode(mode)); }
    void setImage(std::shared_ptr<Image> image) override
    {
        // The card keeps the image, which keeps its picture, for as long as it shows it; a better
        // picture that replaces it later shows at once.
        GdkPaintable* paintable = TextureImage::paintableOf(image.get());
        // With no paintable the image is dropped too, and the view gets null, which it draws as
        // the placeholder.
        image_ = paintable ? std::move(image) : nullptr;
        snapshotViewSetPaintable(view_, paintable);
    }
    void setCornerRadius(double radius) override { snapshotViewSetCornerRadius(view_, radius); }
    void setClipsToBounds(bool clips) override { snapshotViewSetClipsToBounds(view_, clips); }

private:
    GtkWidget* view_;
    std::shared_ptr<Image> image_;
};

std::unique_ptr<GtkWebsiteCollectionViewCell> GtkWebsiteCollectionViewCell::load(const std::string& layoutName)
{
    ensureTabCardWidgetTypes();
    auto builder = loadLayout(layoutName);
    if (!builder)
        return nullptr;
    std::unique_ptr<GtkWebsiteCollectionViewCell> cell(new GtkWebsiteCollectionViewCell(builder.get(), layoutName));
    // The root must be the QvSquareBin named after the layout; without it the card is discarded
    // before awakeFromNib(), which runs only once every outlet has been set.
    if (!cell->root_)
        return nullptr;
    cell->awakeFromNib();
    return cell;
}

GtkWebsiteCollectionViewCell::GtkWebsiteCollectionViewCell(GtkBuilder* builder, const std::string& layoutName)
    : root_(retainWidget(builder, layoutName.c_str(), GTK_TYPE_WIDGET, isSquareBin))
    , title_(retainWidget(builder, "titleLabel", GTK_TYPE_LABEL))
    , snapshot_(retainWidget(builder, "snapshotImageView", GTK_TYPE_WIDGET, isSnapshotView))
    , selectButton_(retainWidget(builder, "selectButton", GTK_TYPE_BUTTON))
    , eraseButton_(retainWidget(builder, "eraseButton", GTK_TYPE_BUTTON))
{
    // A missing title or picture leaves the matching base outlet unset by this constructor, so
    // shared code sees no label or no image view.
    if (title_) {
        label_ = std::make_unique<Label>(title_.get(), selectButton_.get(), eraseButton_.get());
        titleLabel = label_.get();
    }
    if (snapshot_) {
        picture_ = std::make_unique<Picture>(snapshot_.get());
        snapshotImageView = picture_.get();
    }
    // The handlers receive the card itself as data; signals_ owns the connections.
    if (selectButton_)
        signals_.connect(selectButton_.get(), "clicked", G_CALLBACK(selectClicked), this);
    if (eraseButton_)
        signals_.connect(eraseButton_.get(), "clicked", G_CALLBACK(eraseClicked), this);
}

GtkWebsiteCollectionViewCell::~GtkWebsiteCollectionViewCell() = default;

// The delegate's answer may end this card (the last tab closed ends the whole screen), so nothing
// of it is touched after the call.
void GtkWebsiteCollectionViewCell::selectClicked(GtkButton*, gpointer self)
{
    static_cast<GtkWebsiteCollectionViewCell*>(self)->selectButtonTapped();
}

void GtkWebsiteCollectionViewCell::eraseClicked(GtkButton*, gpointer self)
{
    static_cast<GtkWebsiteCollectionViewCell*>(self)->eraseButtonTapped();
}

void GtkWebsiteCollectionViewCell::setNaturalSide(int side)
{
    squareBinSetNaturalSide(root_.get(), side);
}

void GtkWebsiteCollectionViewCell::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkStyleContext* style = gtk_widget_get_style_context(root_.get());
    // The previous provider is removed first so that repeated calls don't stack radii. Priority
    // one above application level lets this radius win over application-level styles.
    if (cornerStyle_)
        gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(cornerStyle_.get()));
    cornerStyle_ = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    // The radius is rounded to whole pixels with lround: 11.5 gives "12px" and 11.4 gives "11px".
    const std::string css = "tabcard { border-radius: " + std::to_string(std::lround(radius)) + "px; }";
    gtk_css_provider_load_from_data(cornerStyle_.get(), css.c_str(), -1);
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(cornerStyle_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace quorvilander::linux_host
