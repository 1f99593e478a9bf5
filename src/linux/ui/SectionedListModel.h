#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <optional>
#include <vector>

G_BEGIN_DECLS

// One item of a SectionedListModel: a section's header (no row) or one of its rows.
#define QUORVILANDER_TYPE_TABLE_ENTRY (quorvilander_table_entry_get_type())
G_DECLARE_FINAL_TYPE(QuorvilanderTableEntry, quorvilander_table_entry, QUORVILANDER, TABLE_ENTRY, GObject)

// A table of sections flattened into one list for GtkListView (GTK 4.8 has no section headers):
// each section's header item, then its row items. Items are made when asked for, so a table of
// any length costs one number per section.
#define QUORVILANDER_TYPE_SECTIONED_LIST_MODEL (quorvilander_sectioned_list_model_get_type())
G_DECLARE_FINAL_TYPE(QuorvilanderSectionedListModel, quorvilander_sectioned_list_model, QUORVILANDER,
                     SECTIONED_LIST_MODEL, GObject)

G_END_DECLS

namespace quorvilander::linux_host {

struct TableEntry {
    std::size_t section = 0;
    // Nothing for the section's header.
    std::optional<std::size_t> row;
    friend bool operator==(const TableEntry&, const TableEntry&) = default;
};

QuorvilanderSectionedListModel* newSectionedListModel();
// Replaces the table with sections of these row counts and tells the list that everything changed.
void setSections(QuorvilanderSectionedListModel* model, const std::vector<std::size_t>& rowCounts);
// The header or row at a position of the flat list; nothing past its end.
std::optional<TableEntry> entryAt(QuorvilanderSectionedListModel* model, std::size_t position);
// The flat position of a section's header (row nothing) or of one of its rows; nothing when the
// table has no such item.
std::optional<std::size_t> positionOf(QuorvilanderSectionedListModel* model, const TableEntry& entry);
TableEntry tableEntry(QuorvilanderTableEntry* item);

}  // namespace quorvilander::linux_host
