#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "screens/DayLabelFormatter.h"
#include "storage/HistoryObject.h"

namespace quorvilander {

// The history screen's data, built once per reload from the decoded history: one section per
// day label, the day of the newest visit first, and in each section the visits of that label
// newest first, equal dates in stored order. Records without a date are not shown. Requests
// outside the sections or rows get an empty answer, never a failure, so a screen that has not
// reloaded yet can keep asking.
class HistoryDayModel {
public:
    HistoryDayModel(std::vector<HistoryObject> records, const DayLabelFormatter& formatter);

    std::size_t sectionCount() const { return sections_.size(); }
    // The day label of the section; the empty text outside the sections.
    const std::string& sectionTitle(std::size_t section) const;
    // 0 outside the sections.
    std::size_t rowCount(std::size_t section) const;
    // The record shown at the row, or nullptr outside the sections or rows.
    const HistoryObject* record(std::size_t section, std::size_t row) const;
    // The screen shows its empty state exactly when there is no day to show.
    bool showsEmptyState() const { return sections_.empty(); }

    // The day labels, newest first (the section titles).
    std::vector<std::string> historyDays() const;
    // Every day label with its records, newest first.
    std::map<std::string, std::vector<HistoryObject>> historyByDay() const;

private:
    struct Section {
        std::string title;
        std::vector<std::size_t> rows;  // positions in records_
    };

    std::vector<HistoryObject> records_;
    std::vector<Section> sections_;
};

}  // namespace quorvilander
