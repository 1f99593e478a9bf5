#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"
#include "screens/NavigationTabsView.h"

namespace quorvilander::linux_host {

class GtkWebsiteCollectionViewCell;

// The tab switcher's grid on GTK (layout: NavigationTabsViewController): a GtkFlowBox
// "collectionView" in the box "gridFrame", which centres its whole columns, in a scrolled window. The flow box wraps its cards into as many columns as fit, so a phone held
// upright shows one column of cards as wide as the window less the grid's margins and a wide window
// shows phone-sized cards side by side. Cards are kept by position and reused from one reload to
// the next; a reload adds or takes away only the cards at the end.
// Keyboard: arrows move between the cards, Tab also reaches each card's erase button, Enter
// selects the card with the focus.
class GtkNavigationTabsView final : public NavigationTabsView {
public:
    // The view from its layout; nothing when the layout is missing or lacks its grid.
    static std::unique_ptr<GtkNavigationTabsView> load();
    ~GtkNavigationTabsView() override;
    GtkNavigationTabsView(const GtkNavigationTabsView&) = delete;
    GtkNavigationTabsView& operator=(const GtkNavigationTabsView&) = delete;

    GtkWidget* widget() const { return root_.get(); }
    GtkFlowBox* grid() const { return grid_.get(); }
    // The number of items the grid shows, and the card shown at a position (nullptr for none or an
    // empty plain cell).
    std::size_t itemCount() const { return shown_.size(); }
    GtkWebsiteCollectionViewCell* cellAt(std::size_t row) const;

    void setDataSource(NavigationTabsViewDataSource* dataSource) override;
    void registerCellNib(std::string_view reuseIdentifier) override;
    WebsiteCollectionViewCell* dequeueReusableCell(std::string_view reuseIdentifier, IndexPath indexPath) override;
    void reloadData() override;
    void focusItem(IndexPath indexPath) override;

private:
    explicit GtkNavigationTabsView(GtkBuilder* builder);
    static void childActivated(GtkFlowBox*, GtkFlowBoxChild* child, gpointer self);
    GtkWidget* emptyCell(std::size_t row);

    GObjectPtr<GtkWidget> root_;
    GObjectPtr<GtkFlowBox> grid_;
    // Holds the grid; the root keeps it.
    GtkWidget* frame_ = nullptr;
    NavigationTabsViewDataSource* dataSource_ = nullptr;
    std::set<std::string, std::less<>> registered_;
    // The cards made so far, by position; a card beyond the last item waits out of the grid.
    std::vector<std::unique_ptr<GtkWebsiteCollectionViewCell>> cells_;
    std::vector<GObjectPtr<GtkWidget>> emptyCells_;
    // What the grid shows at each position: a card's square, or an empty plain cell.
    std::vector<GtkWidget*> shown_;
    // Last, so that the handlers go first.
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
