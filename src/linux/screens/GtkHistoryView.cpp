#include "linux/screens/GtkHistoryView.h"

#include <array>

#include "linux/ui/LayoutResource.h"

namespace quorvilander::linux_host {
namespace {

constexpr const char* slotKey = "quorvilander-table-slot";

// The widgets of one recycled list item: a header or a row, each made from its layout the first
// time the item shows one. GTK owns them as children of the item's box.
struct TableSlot {
    GtkWidget* box = nullptr;
    GtkWidget* header = nullptr;
    GtkLabel* headerTitle = nullptr;
    GtkWidget* row = nullptr;
    GtkLabel* rowTitle = nullptr;
    GtkLabel* rowUrl = nullptr;

    // Makes a cell from its layout and appends it to the box: its root (nullptr when the layout
    // is missing or lacks one of the labels) and the labels, in the order of their ids.
    template<std::size_t N>
    GtkWidget* addCell(const char* layoutName, const std::array<const char*, N>& labelIds, std::array<GtkLabel*, N>& labels)
    {
        auto builder = loadLayout(layoutName);
        GtkWidget* root = layoutObject<GtkWidget>(builder.get(), layoutName, GTK_TYPE_WIDGET);
        for (std::size_t i = 0; i < N; ++i) {
            labels[i] = layoutObject<GtkLabel>(builder.get(), labelIds[i], GTK_TYPE_LABEL);
            if (!labels[i])
                return nullptr;
        }
        if (root)
            gtk_box_append(GTK_BOX(box), root);
        return root;
    }

    bool ensureHeader()
    {
        std::array<GtkLabel*, 1> labels{};
        if (!header && (header = addCell("DefaultHeaderTableViewCell", std::array{"titleLabel"}, labels)))
            headerTitle = labels[0];
        return header;
    }

    bool ensureRow()
    {
        std::array<GtkLabel*, 2> labels{};
        if (!row && (row = addCell("HistoryTableViewCell", std::array{"titleLabel", "urlLabel"}, labels))) {
            rowTitle = labels[0];
            rowUrl = labels[1];
        }
        return row;
    }

    void show(GtkWidget* shown)
    {
        if (header)
            gtk_widget_set_visible(header, header == shown);
        if (row)
            gtk_widget_set_visible(row, row == shown);
    }
};

class LabelHeaderCell final : public DefaultHeaderTableViewCell {
public:
    explicit LabelHeaderCell(GtkLabel* title) : title_(title) {}
    void setTitleText(const std::string& text) override { gtk_label_set_text(title_, text.c_str()); }

private:
    GtkLabel* title_;
};

class LabelHistoryCell final : public HistoryTableViewCell {
public:
    LabelHistoryCell(GtkLabel* title, GtkLabel* url) : title_(title), url_(url) {}
    void setTitleText(const std::string& text) override { gtk_label_set_text(title_, text.c_str()); }
    void setUrlText(const std::string& text) override { gtk_label_set_text(url_, text.c_str()); }

private:
    GtkLabel* title_;
    GtkLabel* url_;
};

// Screen readers read a list row by its own name, not by the labels inside it: the row (the list's
// widget around the slot) is named after what the slot shows.
void nameRow(TableSlot& slot, GtkLabel* name, GtkLabel* description)
{
    GtkWidget* row = gtk_widget_get_parent(slot.box);
    if (!row)
        return;
    gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   name ? gtk_label_get_text(name) : "", GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   description ? gtk_label_get_text(description) : "", -1);
}

TableSlot* slotOf(GtkListItem* item)
{
    GtkWidget* box = gtk_list_item_get_child(item);
    return box ? static_cast<TableSlot*>(g_object_get_data(G_OBJECT(box), slotKey)) : nullptr;
}

}  // namespace

std::unique_ptr<GtkHistoryView> GtkHistoryView::load()
{
    auto builder = loadLayout("HistoryViewController");
    if (!builder)
        return nullptr;
    std::unique_ptr<GtkHistoryView> view(new GtkHistoryView(builder.get()));
    if (!view->root_ || !view->tableView_ || !view->emptyState_)
        return nullptr;
    return view;
}

GtkHistoryView::GtkHistoryView(GtkBuilder* builder)
    : root_(retainLayoutObject<GtkWidget>(builder, "HistoryViewController", GTK_TYPE_STACK))
    , tableView_(retainLayoutObject<GtkListView>(builder, "tableView", GTK_TYPE_LIST_VIEW))
    , emptyState_(retainLayoutObject<GtkWidget>(builder, "emptyState", GTK_TYPE_WIDGET))
    , rows_(GObjectPtr<QuorvilanderSectionedListModel>::adopt(newSectionedListModel()))
{
    if (!root_ || !tableView_ || !emptyState_)
        return;
    factory_ = GObjectPtr<GtkListItemFactory>::adopt(gtk_signal_list_item_factory_new());
    signals_.connect(factory_.get(), "setup", G_CALLBACK(setupItem), this);
    signals_.connect(factory_.get(), "bind", G_CALLBACK(bindItem), this);
    gtk_list_view_set_factory(tableView_.get(), factory_.get());
    // The list never keeps a selection: choosing a row acts at once.
    auto selection = GObjectPtr<GtkNoSelection>::adopt(gtk_no_selection_new(G_LIST_MODEL(g_object_ref(rows_.get()))));
    gtk_list_view_set_model(tableView_.get(), GTK_SELECTION_MODEL(selection.get()));
    signals_.connect(tableView_.get(), "activate", G_CALLBACK(activated), this);
}

// The widgets can outlive this object (a screen sliding away); its connections end with it.
GtkHistoryView::~GtkHistoryView() = default;

void GtkHistoryView::setupItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer)
{
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    auto* slot = new TableSlot{.box = box};
    g_object_set_data_full(G_OBJECT(box), slotKey, slot, +[](gpointer data) { delete static_cast<TableSlot*>(data); });
    gtk_list_item_set_child(item, box);
}

void GtkHistoryView::bindItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer data)
{
    auto* self = static_cast<GtkHistoryView*>(data);
    auto* object = gtk_list_item_get_item(item);
    if (!object || !QUORVILANDER_IS_TABLE_ENTRY(object))
        return;
    const TableEntry entry = tableEntry(QUORVILANDER_TABLE_ENTRY(object));
    if (entry.row)
        self->bindRow(item, IndexPath{entry.section, *entry.row});
    else
        self->bindHeader(item, entry.section);
}

void GtkHistoryView::bindHeader(GtkListItem* item, std::size_t section)
{
    gtk_list_item_set_activatable(item, FALSE);
    gtk_list_item_set_selectable(item, FALSE);
    TableSlot* slot = slotOf(item);
    if (!slot)
        return;
    bool shown = false;
    if (dataSource_ && registeredCells_.contains(DefaultHeaderTableViewCell::reuseIdentifier) && slot->ensureHeader()) {
        LabelHeaderCell cell(slot->headerTitle);
        shown = dataSource_->viewForHeaderInSection(section, &cell);
        if (shown)
            gtk_widget_set_size_request(slot->header, -1, static_cast<int>(dataSource_->heightForHeaderInSection(section)));
    }
    slot->show(shown ? slot->header : nullptr);
    nameRow(*slot, shown ? slot->headerTitle : nullptr, nullptr);
}

void GtkHistoryView::bindRow(GtkListItem* item, IndexPath indexPath)
{
    gtk_list_item_set_activatable(item, TRUE);
    gtk_list_item_set_selectable(item, FALSE);
    TableSlot* slot = slotOf(item);
    if (!slot)
        return;
    const bool hasCell = slot->ensureRow();
    if (hasCell) {
        // A recycled row would otherwise keep the texts of the visit it showed before.
        gtk_label_set_text(slot->rowTitle, "");
        gtk_label_set_text(slot->rowUrl, "");
    }
    slot->show(hasCell ? slot->row : nullptr);
    if (!dataSource_)
        return;
    LabelHistoryCell cell(slot->rowTitle, slot->rowUrl);
    dataSource_->cellForRowAt(indexPath, hasCell ? &cell : nullptr);
    if (hasCell)
        nameRow(*slot, slot->rowTitle, slot->rowUrl);
}

void GtkHistoryView::activated(GtkListView*, guint position, gpointer data)
{
    auto* self = static_cast<GtkHistoryView*>(data);
    auto entry = entryAt(self->rows_.get(), position);
    if (!entry || !entry->row)
        return;
    // A copy runs: the controller's answer may close the screen and end this view.
    if (auto action = self->onSelectRow)
        action(IndexPath{entry->section, *entry->row});
}

void GtkHistoryView::setDataSource(const HistoryViewDataSource* dataSource)
{
    dataSource_ = dataSource;
}

void GtkHistoryView::registerCellNib(std::string_view reuseIdentifier)
{
    registeredCells_.emplace(reuseIdentifier);
}

void GtkHistoryView::reloadData()
{
    std::vector<std::size_t> rowCounts;
    if (dataSource_) {
        const std::size_t sections = dataSource_->numberOfSections();
        rowCounts.reserve(sections);
        for (std::size_t section = 0; section < sections; ++section)
            rowCounts.push_back(dataSource_->numberOfRowsInSection(section));
    }
    setSections(rows_.get(), rowCounts);
}

void GtkHistoryView::deselectRow(IndexPath, bool)
{
    // Nothing to undo: the list's selection model (GtkNoSelection) never selects a row.
}

void GtkHistoryView::setEmptyStateInFront(bool inFront)
{
    gtk_stack_set_visible_child_name(GTK_STACK(root_.get()), inFront ? "emptyState" : "table");
}

bool GtkHistoryView::emptyStateInFront() const
{
    return gtk_stack_get_visible_child(GTK_STACK(root_.get())) == emptyState_.get();
}

}  // namespace quorvilander::linux_host
