#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screens/DayLabelFormatter.h"
#include "storage/HistoryObject.h"
#include "storage/SettingsManager.h"

namespace quorvilander {

// The history screen's data: one section per day label, the day of the newest visit first, and in
// each section the visits of that label newest first, equal dates in stored order. Records without
// a date are not shown. Requests outside the sections or rows get an empty answer, never a
// failure, so a screen that has not reloaded yet can keep asking.
//
// Built from the stored history, the model keeps only each record's date and place; a record is
// read again from the store when a row asks for it, so a million records cost tens of megabytes,
// not the whole decoded history. Built from decoded records, it keeps them.
class HistoryDayModel {
public:
    // Reads a record again from where it is stored.
    using RecordReader = std::function<std::optional<HistoryObject>(const HistoryPlace&)>;

    HistoryDayModel(std::vector<HistoryObject> records, const DayLabelFormatter& formatter);

    // The result of reading the stored history.
    struct Reading;
    // Reads the stored history, the last stored records first. With `limit`, stops once that many
    // dated records are read: the model then holds the newest stored ones and `complete` tells
    // whether there were more. `cancel`, when set meanwhile, stops the reading (complete false).
    // Safe from any thread; the formatter must be used by this thread alone.
    static Reading read(const SettingsManager& settings, const DayLabelFormatter& formatter,
                        std::optional<std::size_t> limit = std::nullopt,
                        const std::atomic<bool>* cancel = nullptr);

    std::size_t sectionCount() const { return sections_.size(); }
    // The day label of the section; the empty text outside the sections.
    const std::string& sectionTitle(std::size_t section) const;
    // 0 outside the sections.
    std::size_t rowCount(std::size_t section) const;
    // The record shown at the row; nothing outside the sections or rows, or when the stored
    // record is gone.
    std::optional<HistoryObject> record(std::size_t section, std::size_t row) const;
    // The screen shows its empty state exactly when there is no day to show.
    bool showsEmptyState() const { return sections_.empty(); }
    // How many records the sections show in all.
    std::size_t recordCount() const { return entries_.size(); }

    // The day labels, newest first (the section titles).
    std::vector<std::string> historyDays() const;
    // Every day label with its records, newest first.
    std::map<std::string, std::vector<HistoryObject>> historyByDay() const;

private:
    // A dated record: where it is stored, or its position in `held_` when it is kept here.
    struct Entry {
        double date;
        HistoryPlace place;
        std::uint32_t held;
    };
    static constexpr std::uint32_t notHeld = UINT32_MAX;

    struct Section {
        std::string title;
        std::vector<std::uint32_t> rows;  // positions in entries_
    };

    HistoryDayModel(std::vector<Entry> entries, std::vector<HistoryObject> held, RecordReader reader,
                    const DayLabelFormatter& formatter);
    void group(const DayLabelFormatter& formatter);

    std::vector<Entry> entries_;
    std::vector<HistoryObject> held_;
    RecordReader reader_;
    std::vector<Section> sections_;
};

struct HistoryDayModel::Reading {
    HistoryDayModel model;
    bool complete;
};

}  // namespace quorvilander
