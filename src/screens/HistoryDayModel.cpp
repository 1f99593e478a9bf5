#include "screens/HistoryDayModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace quorvilander {

namespace {
const std::string noTitle;

bool isDated(const HistoryObject& object)
{
    // A date that is not a finite number cannot be read from the store and has no day; it is left
    // out like a missing one.
    return object.date && std::isfinite(*object.date);
}
}  // namespace

HistoryDayModel::HistoryDayModel(std::vector<HistoryObject> records, const DayLabelFormatter& formatter)
{
    for (std::size_t position = 0; position < records.size(); ++position) {
        if (!isDated(records[position]))
            continue;
        const auto held = static_cast<std::uint32_t>(held_.size());
        entries_.push_back(Entry{*records[position].date, HistoryPlace{static_cast<std::int64_t>(position), 0, 0, false}, held});
        held_.push_back(std::move(records[position]));
    }
    group(formatter);
}

HistoryDayModel::HistoryDayModel(std::vector<Entry> entries, std::vector<HistoryObject> held, RecordReader reader,
                                 const DayLabelFormatter& formatter)
    : entries_(std::move(entries))
    , held_(std::move(held))
    , reader_(std::move(reader))
{
    group(formatter);
}

HistoryDayModel::Reading HistoryDayModel::read(const SettingsManager& settings, const DayLabelFormatter& formatter,
                                               std::optional<std::size_t> limit, const std::atomic<bool>* cancel)
{
    std::vector<Entry> entries;
    std::vector<HistoryObject> held;
    bool complete = true;
    settings.forEachHistoryObject(PieceOrder::newestFirst, [&](HistoryObject&& object, const HistoryPlace& place) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            complete = false;
            return false;
        }
        if (!isDated(object))
            return true;
        if (limit && entries.size() == *limit) {
            complete = false;
            return false;
        }
        const double date = *object.date;
        std::uint32_t heldAt = notHeld;
        if (!place.withinPiece) {
            heldAt = static_cast<std::uint32_t>(held.size());
            held.push_back(std::move(object));
        }
        entries.push_back(Entry{date, place, heldAt});
        return true;
    });
    // The text before the first piece is read again for every row that lies in it; it is kept
    // after its first read. Appending never changes what is already stored, so the copy stays true
    // until the history is replaced, which reloads the model.
    auto firstPiece = std::make_shared<std::optional<std::string>>();
    const SettingsManager* source = &settings;
    RecordReader reader = [source, firstPiece](const HistoryPlace& place) -> std::optional<HistoryObject> {
        if (place.piece != 0)
            return source->historyObjectAt(place);
        if (!*firstPiece)
            *firstPiece = source->userDefaults.textPiece(source->historyKey, 0);
        return *firstPiece ? historyObjectInPiece(**firstPiece, place) : std::nullopt;
    };
    return Reading{HistoryDayModel(std::move(entries), std::move(held), std::move(reader), formatter), complete};
}

void HistoryDayModel::group(const DayLabelFormatter& formatter)
{
    std::vector<std::uint32_t> order(entries_.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        order[position] = static_cast<std::uint32_t>(position);
    // Newest first; equal dates in stored order.
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        const Entry& first = entries_[a];
        const Entry& second = entries_[b];
        if (first.date != second.date)
            return first.date > second.date;
        return first.place.isStoredBefore(second.place);
    });

    // Walking newest first, a label's section is made at its newest visit, so the sections come
    // out in day order and each section's rows in record order. One label is formatted per local
    // day; the same month and day of another year maps onto the same section.
    std::unordered_map<std::int64_t, std::size_t> sectionOfDay;
    std::unordered_map<std::string, std::size_t> sectionOfLabel;
    for (std::uint32_t position : order) {
        const double date = entries_[position].date;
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

std::optional<HistoryObject> HistoryDayModel::record(std::size_t section, std::size_t row) const
{
    if (section >= sections_.size() || row >= sections_[section].rows.size())
        return std::nullopt;
    const Entry& entry = entries_[sections_[section].rows[row]];
    if (entry.held != notHeld)
        return held_[entry.held];
    return reader_ ? reader_(entry.place) : std::nullopt;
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
    for (std::size_t section = 0; section < sections_.size(); ++section) {
        auto& objects = byDay[sections_[section].title];
        for (std::size_t row = 0; row < sections_[section].rows.size(); ++row)
            if (auto object = record(section, row))
                objects.push_back(std::move(*object));
    }
    return byDay;
}

}  // namespace quorvilander
