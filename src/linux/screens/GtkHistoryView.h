#pragma once

#include <adwaita.h>

#include <memory>
#include <set>
#include <string>

#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"
#include "linux/ui/SectionedListModel.h"
#include "screens/HistoryView.h"

namespace quorvilander::linux_host {

// The history screen on GTK (layout: HistoryViewController): a GtkListView over the sections
// flattened into one list, so only the rows on screen have widgets, however long the history;
// headers are items of the list (layout DefaultHeaderTableViewCell), rows are recycled cells
// (layout HistoryTableViewCell). The empty state is an AdwStatusPage in the same GtkStack.
// Keyboard: arrows move between rows, Enter chooses one.
class GtkHistoryView final : public HistoryView {
public:
    // The view from its layout; nothing when the layout is missing or incomplete.
    static std::unique_ptr<GtkHistoryView> load();
    ~GtkHistoryView() override;
    GtkHistoryView(const GtkHistoryView&) = delete;
    GtkHistoryView& operator=(const GtkHistoryView&) = delete;

    GtkWidget* widget() const { return root_.get(); }
    GtkListView* tableView() const { return tableView_.get(); }
    GtkWidget* emptyState() const { return emptyState_.get(); }
    bool emptyStateInFront() const;
    QuorvilanderSectionedListModel* rows() const { return rows_.get(); }

    void setDataSource(const HistoryViewDataSource* dataSource) override;
    void registerCellNib(std::string_view reuseIdentifier) override;
    void reloadData() override;
    void deselectRow(IndexPath indexPath, bool animated) override;
    void setEmptyStateInFront(bool inFront) override;

private:
    explicit GtkHistoryView(GtkBuilder* builder);
    static void setupItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer self);
    static void bindItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer self);
    static void activated(GtkListView*, guint position, gpointer self);
    void bindHeader(GtkListItem* item, std::size_t section);
    void bindRow(GtkListItem* item, IndexPath indexPath);

    GObjectPtr<GtkWidget> root_;
    GObjectPtr<GtkListView> tableView_;
    GObjectPtr<GtkWidget> emptyState_;
    GObjectPtr<QuorvilanderSectionedListModel> rows_;
    const HistoryViewDataSource* dataSource_ = nullptr;
    std::set<std::string, std::less<>> registeredCells_;
    GObjectPtr<GtkListItemFactory> factory_;
    // Last, so that the handlers go first.
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
