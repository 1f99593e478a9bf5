#include "screens/HistoryDayModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace quorvilander {

namespace {
const std::string noTitle;
}

HistoryDayModel::HistoryDayModel(std::vector<HistoryObject> records, const DayLabelFormatter& formatter)
    : records_(std::move(records))
{
    // Only dated records take part. A date that is not a finite number cannot be read from the
    // store and has no day; it is left out like a missing one.
    std::vector<std::size_t> dated;
    dated.reserve(records_.size());
    for (std::size_t position = 0; position < records_.size(); ++position) {
        if (records_[position].date && std::isfinite(*records_[position].date))
            dated.push_back(position);
    }
    // Newest first; the stable sort keeps equal dates in stored order.
    std::stable_sort(dated.begin(), dated.end(),
                     [this](std::size_t a, std::size_t b) { return records_[a] < records_[b]; });

    // Walking newest first, a label's section is made at its newest visit, so the sections come
    // out in day order and each section's rows in record order. One label is formatted per local
    // day; the same month and day of another year maps onto the same section.
    std::unordered_map<std::int64_t, std::size_t> sectionOfDay;
    std::unordered_map<std::string, std::size_t> sectionOfLabel;
    for (std::size_t position : dated) {
        const double date = *records_[position].date;
        const std::int64_t day = formatter.localDay(date);
        auto found = sectionOfDay.find(day);
        if (found == sectionOfDay.end()) {
            std::string label = formatter.dayLabel(date);
            auto [labelled, isNew] = sectionOfLabel.try_emplace(label, sections_.size());
            if (isNew)
                sections_.push_back(Section{std::move(label), {}});
            found = sectionOfDay.emplace(day, labelled->second).first;
        }
        sections_[found->second].rows.push_back(position);
    }
}

const std::string& HistoryDayModel::sectionTitle(std::size_t section) const
{
    return section < sections_.size() ? sections_[section].title : noTitle;
}

std::size_t HistoryDayModel::rowCount(std::size_t section) const
{
    return section < sections_.size() ? sections_[section].rows.size() : 0;
}

const HistoryObject* HistoryDayModel::record(std::size_t section, std::size_t row) const
{
    if (section >= sections_.size() || row >= sections_[section].rows.size())
        return nullptr;
    return &records_[sections_[section].rows[row]];
}

std::vector<std::string> HistoryDayModel::historyDays() const
{
    std::vector<std::string> days;
    days.reserve(sections_.size());
    for (const Section& section : sections_)
        days.push_back(section.title);
    return days;
}

std::map<std::string, std::vector<HistoryObject>> HistoryDayModel::historyByDay() const
{
    std::map<std::string, std::vector<HistoryObject>> byDay;
    for (const Section& section : sections_) {
        auto& objects = byDay[section.title];
        for (std::size_t position : section.rows)
            objects.push_back(records_[position]);
    }
    return byDay;
}

}  // namespace quorvilander
