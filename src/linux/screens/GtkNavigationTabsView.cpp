/*
 * Shows the tab switcher's cards in a GtkFlowBox inside a frame widget. reloadData asks the data
 * source for the item count and for each item's cell and side, measured against the first
 * monitor's width. Items without a GtkWebsiteCollectionViewCell get a plain square instead. It
 * sizes the frame by the largest side and replaces flow box children only from the first position
 * that changed. Cards and empty squares are kept by position in cells_ and emptyCells_, and
 * cellAt, activation and focus all look items up through shown_.
 */
#include "linux/screens/GtkNavigationTabsView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "linux/screens/GtkWebsiteCollectionViewCell.h"
#include "linux/screens/TabCardWidgets.h"
#include "linux/ui/LayoutResource.h"
#include "screens/WebsiteCollectionViewCell.h"

namespace quorvilander::linux_host {
namespace {

// The width of the main screen (the display's first monitor), in logical pixels; unbounded when
// the display reports no monitor.
double mainScreenWidth()
{
    GdkDisplay* display = gdk_display_get_default();
    GListModel* monitors = display ? gdk_display_get_monitors(display) : nullptr;
    if (!monitors || g_list_model_get_n_items(monitors) == 0)
        return std::numeric_limits<double>::infinity();
    // g_list_model_get_item returns a new reference, and adopting it drops that reference when the
    // function returns.
    auto monitor = GObjectPtr<GdkMonitor>::adopt(GDK_MONITOR(g_list_model_get_item(monitors, 0)));
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor.get(), &geometry);
    return geometry.width;
}

}  // namespace

std::unique_ptr<GtkNavigationTabsView> GtkNavigationTabsView::load()
{
    auto builder = loadLayout("NavigationTabsViewController");
    if (!builder)
        return nullptr;
    std::unique_ptr<GtkNavigationTabsView> view(new GtkNavigationTabsView(builder.get()));
    if (!view->root_ || !view->grid_)
        return nullptr;
    return view;
}

GtkNavigationTabsView::GtkNavigationTabsView(GtkBuilder* builder)
{
    auto* root = layoutObject<GtkWidget>(builder, "NavigationTabsViewController", GTK_TYPE_WIDGET);
    auto* grid = layoutObject<GtkFlowBox>(builder, "collectionView", GTK_TYPE_FLOW_BOX);
    auto* frame = layoutObject<GtkWidget>(builder, "gridFrame", GTK_TYPE_WIDGET);
    // The grid must sit directly in the frame. Otherwise root_ stays empty and load returns
    // nothing.
    if (!root || !grid || !frame || gtk_widget_get_parent(GTK_WIDGET(grid)) != frame)
        return;
    root_ = GObjectPtr<GtkWidget>::retain(root);
    grid_ = GObjectPtr<GtkFlowBox>::retain(grid);
    frame_ = frame;
    tabGridFrameInstall(frame_);
    signals_.connect(grid_.get(), "child-activated", G_CALLBACK(childActivated), this);
}

GtkNavigationTabsView::~GtkNavigationTabsView() = default;

void GtkNavigationTabsView::setDataSource(NavigationTabsViewDataSource* dataSource)
{
    dataSource_ = dataSource;
}

void GtkNavigationTabsView::registerCellNib(std::string_view reuseIdentifier)
{
    registered_.emplace(reuseIdentifier);
}

WebsiteCollectionViewCell* GtkNavigationTabsView::dequeueReusableCell(std::string_view reuseIdentifier,
                                                                      IndexPath indexPath)
{
    if (!registered_.contains(reuseIdentifier))
        return nullptr;
    const std::string layout(reuseIdentifier);
    // Cards are made for every position up to the requested row, so cells_[i] always belongs to
    // row i. For example, asking for row 3 with no cards made yet loads four. A failed load
    // returns nullptr and keeps the cards made so far.
    while (cells_.size() <= indexPath.row) {
        auto cell = GtkWebsiteCollectionViewCell::load(layout);
        if (!cell)
            return nullptr;
        cells_.push_back(std::move(cell));
    }
    return cells_[indexPath.row].get();
}

GtkWidget* GtkNavigationTabsView::emptyCell(std::size_t row)
{
    // Retained, so that an empty square outlives its removal from the flow box and can be reused
    // at the same position.
    while (emptyCells_.size() <= row)
        emptyCells_.push_back(GObjectPtr<GtkWidget>::retain(squareBinNew()));
    return emptyCells_[row].get();
}

GtkWebsiteCollectionViewCell* GtkNavigationTabsView::cellAt(std::size_t row) const
{
    // A card counts only while its widget is what the grid shows at that row; a row filled by an
    // empty square yields nullptr.
    if (row >= shown_.size() || row >= cells_.size() || cells_[row]->widget() != shown_[row])
        return nullptr;
    return cells_[row].get();
}

void GtkNavigationTabsView::reloadData()
{
    // Only section 0 is shown; without a data source the grid is emptied.
    const std::size_t count = dataSource_ ? dataSource_->numberOfItemsInSection(0) : 0;
    const double screenWidth = mainScreenWidth();
    std::vector<GtkWidget*> wanted;
    int largestSide = 0;
    for (std::size_t row = 0; row < count; ++row) {
        const IndexPath indexPath{0, row};
        // The cast yields nullptr for no cell or a cell of another kind, and such an item is then
        // shown as an empty square.
        auto* cell = dynamic_cast<GtkWebsiteCollectionViewCell*>(dataSource_->cellForItemAt(indexPath));
        // The flow box narrows a card to the window's width less the grid's margins when the
        // window is narrower than the screen.
        const int side = static_cast<int>(std::lround(dataSource_->sizeForItemAt(indexPath, screenWidth)));
        largestSide = std::max(largestSide, side);
        GtkWidget* widget = cell ? cell->widget() : emptyCell(row);
        if (cell)
            cell->setNaturalSide(side);
        else
            squareBinSetNaturalSide(widget, side);
        wanted.push_back(widget);
    }

    // With no items, largestSide stays 0.
    tabGridFrameSetCardSide(frame_, largestSide);

    // Only the positions from the first difference on are replaced, so that the card with the
    // keyboard focus keeps it when a card after it goes.
    std::size_t same = 0;
    // For example, if the grid shows A B C D and the wanted list is A B D, then same is 2: D and C
    // are removed, and D is appended again.
    while (same < wanted.size() && same < shown_.size() && wanted[same] == shown_[same])
        ++same;
    // Removing runs backwards from the end, so the positions that are still to be removed keep
    // their indices.
    for (std::size_t row = shown_.size(); row > same; --row)
        gtk_flow_box_remove(grid_.get(), shown_[row - 1]);
    for (std::size_t row = same; row < wanted.size(); ++row)
        gtk_flow_box_append(grid_.get(), wanted[row]);
    shown_ = std::move(wanted);

    // Screen readers name each card after its title.
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        // The flow box wraps each widget in a GtkFlowBoxChild. That wrapper is what the arrow keys
        // move between, so it is the one that gets the name.
        GtkWidget* child = gtk_widget_get_parent(shown_[row]);
        GtkWebsiteCollectionViewCell* cell = cellAt(row);
        if (!child || !cell || !cell->titleWidget())
            continue;
        gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       gtk_label_get_text(GTK_LABEL(cell->titleWidget())), -1);
    }
}

void GtkNavigationTabsView::focusItem(IndexPath indexPath)
{
    if (indexPath.row >= shown_.size())
        return;
    // Moving the focus into the flow box child (rather than grabbing it) also makes it the flow
    // box's cursor, from which the arrow keys move on.
    if (GtkWidget* child = gtk_widget_get_parent(shown_[indexPath.row]))
        gtk_widget_child_focus(child, GTK_DIR_TAB_FORWARD);
}

void GtkNavigationTabsView::childActivated(GtkFlowBox*, GtkFlowBoxChild* child, gpointer data)
{
    auto* self = static_cast<GtkNavigationTabsView*>(data);
    // The index is -1 when the child is not in a flow box.
    const int index = gtk_flow_box_child_get_index(child);
    if (index < 0)
        return;
    if (GtkWebsiteCollectionViewCell* cell = self->cellAt(static_cast<std::size_t>(index)))
        cell->selectButtonTapped();
}

}  // namespace quorvilander::linux_host
