#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "screens/HistoryTableViewCell.h"
#include "screens/SectionHeaderSource.h"
#include "ui/IndexPath.h"

namespace quorvilander {

// What the history table asks while it draws: the controller answers from the model it built at
// the last reload. Every request may name a section or row that no longer exists.
class HistoryViewDataSource : public SectionHeaderSource {
public:
    virtual std::size_t numberOfSections() const = 0;
    virtual std::size_t numberOfRowsInSection(std::size_t section) const = 0;
    // Fills a recycled row. A null cell (the row's layout is missing) stays a blank row.
    virtual void cellForRowAt(IndexPath indexPath, HistoryTableViewCell* cell) const = 0;
};

// The history screen as its controller sees it: a recycling table of sections with a header each,
// and an empty-state view that can be put in front of it.
class HistoryView {
public:
    virtual ~HistoryView() = default;

    // The table asks this source from now on; nullptr stops it asking.
    virtual void setDataSource(const HistoryViewDataSource* dataSource) = 0;
    // Makes the named cell layout available to the table. Headers show only once theirs is.
    virtual void registerCellNib(std::string_view reuseIdentifier) = 0;
    // Asks the data source for everything again.
    virtual void reloadData() = 0;
    virtual void deselectRow(IndexPath indexPath, bool animated) = 0;
    // In front and visible, or behind the table and hidden.
    virtual void setEmptyStateInFront(bool inFront) = 0;

    // The user chose a row.
    std::function<void(IndexPath)> onSelectRow;
};

}  // namespace quorvilander
