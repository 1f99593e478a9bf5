/*
 * Presents a table of sections as one flat GListModel, in which each section gives a header item
 * followed by its row items. Only the flat position of each header and the total count are stored.
 * setSections rebuilds those positions and reports the whole list as replaced. entryAt maps a flat
 * position back to a section and row by binary search, and positionOf maps the other way. The
 * list's get_item builds a fresh QuorvilanderTableEntry from entryAt on each call, and tableEntry
 * reads one back into a TableEntry.
 */
#include "linux/ui/SectionedListModel.h"

#include <algorithm>

struct _QuorvilanderTableEntry {
    GObject parent_instance;
    std::size_t section;
    // False for a section's header; row is then 0 and carries no meaning.
    bool isRow;
    std::size_t row;
};

G_DEFINE_FINAL_TYPE(QuorvilanderTableEntry, quorvilander_table_entry, G_TYPE_OBJECT)

static void quorvilander_table_entry_class_init(QuorvilanderTableEntryClass*) {}
static void quorvilander_table_entry_init(QuorvilanderTableEntry*) {}

struct _QuorvilanderSectionedListModel {
    GObject parent_instance;
    // Flat position of each section's header, and the number of items in all.
    std::vector<std::size_t>* sectionStarts;
    std::size_t itemCount;
};

static GType sectionedListModelItemType(GListModel*)
{
    return QUORVILANDER_TYPE_TABLE_ENTRY;
}

static guint sectionedListModelItemCount(GListModel* list)
{
    return static_cast<guint>(QUORVILANDER_SECTIONED_LIST_MODEL(list)->itemCount);
}

static gpointer sectionedListModelItem(GListModel* list, guint position)
{
    // Each call builds a new object and hands its reference to the caller, so two calls for one
    // position give two distinct items with equal contents.
    auto entry = quorvilander::linux_host::entryAt(QUORVILANDER_SECTIONED_LIST_MODEL(list), position);
    if (!entry)
        return nullptr;
    auto* item = static_cast<QuorvilanderTableEntry*>(g_object_new(QUORVILANDER_TYPE_TABLE_ENTRY, nullptr));
    item->section = entry->section;
    item->isRow = entry->row.has_value();
    item->row = entry->row.value_or(0);
    return item;
}

static void sectionedListModelInterfaceInit(GListModelInterface* iface)
{
    iface->get_item_type = sectionedListModelItemType;
    iface->get_n_items = sectionedListModelItemCount;
    iface->get_item = sectionedListModelItem;
}

G_DEFINE_FINAL_TYPE_WITH_CODE(QuorvilanderSectionedListModel, quorvilander_sectioned_list_model, G_TYPE_OBJECT,
                              G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, sectionedListModelInterfaceInit))

static void sectionedListModelFinalize(GObject* object)
{
    delete QUORVILANDER_SECTIONED_LIST_MODEL(object)->sectionStarts;
    G_OBJECT_CLASS(quorvilander_sectioned_list_model_parent_class)->finalize(object);
}

static void quorvilander_sectioned_list_model_class_init(QuorvilanderSectionedListModelClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = sectionedListModelFinalize;
}

static void quorvilander_sectioned_list_model_init(QuorvilanderSectionedListModel* model)
{
    // GObject zero-fills the instance without running C++ constructors, so the vector is made on
    // the heap here and deleted in finalize.
    model->sectionStarts = new std::vector<std::size_t>();
    model->itemCount = 0;
}

namespace quorvilander::linux_host {

QuorvilanderSectionedListModel* newSectionedListModel()
{
    return static_cast<QuorvilanderSectionedListModel*>(g_object_new(QUORVILANDER_TYPE_SECTIONED_LIST_MODEL, nullptr));
}

void setSections(QuorvilanderSectionedListModel* model, const std::vector<std::size_t>& rowCounts)
{
    // Read before the table changes, so items_changed can say how many old items went away.
    const std::size_t removed = model->itemCount;
    std::vector<std::size_t> starts;
    starts.reserve(rowCounts.size());
    std::size_t next = 0;
    for (std::size_t rows : rowCounts) {
        starts.push_back(next);
        // Each section takes one header position plus its rows: row counts {2, 0, 3} give starts
        // {0, 3, 4} and 8 items.
        next += 1 + rows;
    }
    *model->sectionStarts = std::move(starts);
    model->itemCount = next;
    // With no items before and none after there is no change to report.
    if (removed || next)
        g_list_model_items_changed(G_LIST_MODEL(model), 0, static_cast<guint>(removed), static_cast<guint>(next));
}

std::optional<TableEntry> entryAt(QuorvilanderSectionedListModel* model, std::size_t position)
{
    const auto& starts = *model->sectionStarts;
    if (position >= model->itemCount || starts.empty())
        return std::nullopt;
    // The last section whose header is at or before the position.
    const auto after = std::upper_bound(starts.begin(), starts.end(), position);
    // upper_bound finds the first header after the position, and the section is the one before it.
    // Since starts[0] is 0, this never goes below zero. With starts {0, 3, 4}, position 5 gives
    // the end, so section 2, offset 1 and row 0.
    const auto section = static_cast<std::size_t>(after - starts.begin()) - 1;
    const std::size_t offset = position - starts[section];
    if (offset == 0)
        return TableEntry{section, std::nullopt};
    return TableEntry{section, offset - 1};
}

std::optional<std::size_t> positionOf(QuorvilanderSectionedListModel* model, const TableEntry& entry)
{
    const auto& starts = *model->sectionStarts;
    if (entry.section >= starts.size())
        return std::nullopt;
    // A section ends where the next header begins, or at the item count for the last section.
    const std::size_t end = entry.section + 1 < starts.size() ? starts[entry.section + 1] : model->itemCount;
    const std::size_t position = starts[entry.section] + (entry.row ? *entry.row + 1 : 0);
    // A row beyond the section's count lands at or past its end and gives nothing: with starts {0,
    // 3, 4}, row 2 of section 0 is position 3, which is the next header, so it is refused.
    if (position >= end)
        return std::nullopt;
    return position;
}

TableEntry tableEntry(QuorvilanderTableEntry* item)
{
    // The row field is read only when isRow is set, so a header always comes back with no row.
    return TableEntry{item->section, item->isRow ? std::optional<std::size_t>(item->row) : std::nullopt};
}

}  // namespace quorvilander::linux_host
