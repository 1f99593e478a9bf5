#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {

// Addresses whose content comes from the page itself rather than from a place: a page can make
// them say anything (a "data:" login form), and reopened they would not be what was seen. They
// are never history and never the last page.
bool isPageMadeAddress(std::string_view url)
{
    for (std::string_view scheme : {"data:", "javascript:", "blob:"}) {
        if (url.size() < scheme.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == scheme[i];
        }
        if (same)
            return true;
    }
    return false;
}

}  // namespace

void SettingsManager::addHistoryObject(const HistoryObject& object)
{
    if (!userDefaults.boolForKey(keepHistoryKey))
        return;
    // One record per visit: the page offers itself at every progress report past half-way.
    if (lastHistoryObject && lastHistoryObject->url == object.url)
        return;
    // The built-in start page is never history, and it does not reset the duplicate test.
    if (object.url.starts_with("file://"))
        return;
    if (isPageMadeAddress(object.url))
        return;
    // Appending writes the same text as reading, concatenating and writing back, at a cost that
    // does not grow with the history.
    if (auto encoded = encodeHistoryObject(object))
        userDefaults.appendString(historyKey, *encoded + historySeparator);
    lastHistoryObject = object;
}

std::vector<HistoryObject> SettingsManager::historyObjects() const
{
    std::vector<HistoryObject> objects;
    forEachHistoryObject(PieceOrder::oldestFirst, [&](HistoryObject&& object, const HistoryPlace&) {
        objects.push_back(std::move(object));
        return true;
    });
    return objects;
}

namespace {

// Cuts the history text into records as its pieces arrive, without joining more than the record
// that runs over a piece's end. A separator may itself be cut by a piece boundary. k separators
// make k + 1 records; the empty one after the final separator never decodes.
class HistorySplitter {
public:
    using Visit = std::function<bool(HistoryObject&&, const HistoryPlace&)>;

    HistorySplitter(std::string_view separator, const Visit& visit)
        : separator_(separator)
        , visit_(visit)
    {
    }

    // Stored order: `pending_` is the unfinished record that started in earlier pieces.
    bool addOlderToNewer(const TextPiece& piece)
    {
        const std::size_t carried = pending_.size();
        if (carried)
            pending_.append(piece.text);
        const std::string_view whole = carried ? std::string_view(pending_) : piece.text;
        std::size_t start = 0;
        for (std::size_t end; (end = whole.find(separator_, start)) != std::string_view::npos; start = end + separator_.size()) {
            const HistoryPlace place = start >= carried ? placeIn(piece, start - carried, end - start) : pendingStart_;
            if (!emit(whole.substr(start, end - start), place))
                return false;
        }
        if (start >= carried)
            pendingStart_ = HistoryPlace{piece.id, static_cast<std::uint32_t>(start - carried), 0, false};
        pending_ = std::string(whole.substr(start));
        lastPiece_ = piece.id;
        return true;
    }

    // Newest first: `pending_` is the text of later pieces before their first separator.
    bool addNewerToOlder(const TextPiece& piece)
    {
        std::string joined;
        std::string_view whole = piece.text;
        if (!pending_.empty()) {
            joined.reserve(piece.text.size() + pending_.size());
            joined.append(piece.text).append(pending_);
            whole = joined;
        }
        std::size_t end = whole.size();
        while (end >= separator_.size()) {
            const std::size_t found = whole.rfind(separator_, end - separator_.size());
            if (found == std::string_view::npos)
                break;
            const std::size_t start = found + separator_.size();
            if (!emit(whole.substr(start, end - start), placeOf(piece, start, end)))
                return false;
            end = found;
        }
        pendingStart_ = placeOf(piece, 0, end);
        pending_ = std::string(whole.substr(0, end));
        lastPiece_ = piece.id;
        return true;
    }

    // The record left at the end (the first stored one when reading newest first).
    void finish(PieceOrder order)
    {
        if (!lastPiece_)
            return;
        HistoryPlace place = pendingStart_;
        if (order == PieceOrder::oldestFirst && place.piece == *lastPiece_) {
            place.length = static_cast<std::uint32_t>(pending_.size());
            place.withinPiece = true;
        }
        emit(pending_, place);
    }

private:
    // Where [start, end) of this piece followed by the pending text lies: a stretch that begins
    // in the pending text lies where that text came from.
    HistoryPlace placeOf(const TextPiece& piece, std::size_t start, std::size_t end) const
    {
        if (start < piece.text.size() || pending_.empty())
            return placeIn(piece, start, end - start);
        HistoryPlace place = pendingStart_;
        place.offset += static_cast<std::uint32_t>(start - piece.text.size());
        place.length = static_cast<std::uint32_t>(end - start);
        return place;
    }

    static HistoryPlace placeIn(const TextPiece& piece, std::size_t offset, std::size_t length)
    {
        return HistoryPlace{piece.id, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length),
                            offset + length <= piece.text.size()};
    }

    bool emit(std::string_view text, const HistoryPlace& place)
    {
        if (auto object = decodeHistoryObject(text))
            return visit_(std::move(*object), place);
        return true;
    }

    std::string_view separator_;
    const Visit& visit_;
    std::string pending_;
    HistoryPlace pendingStart_;
    std::optional<std::int64_t> lastPiece_;
};

}  // namespace

void SettingsManager::forEachHistoryObject(PieceOrder order,
                                           const std::function<bool(HistoryObject&&, const HistoryPlace&)>& visit) const
{
    HistorySplitter splitter(historySeparator, visit);
    bool going = true;
    userDefaults.readTextPieces(historyKey, order, [&](const TextPiece& piece) {
        going = order == PieceOrder::oldestFirst ? splitter.addOlderToNewer(piece) : splitter.addNewerToOlder(piece);
        return going;
    });
    if (going)
        splitter.finish(order);
}

std::optional<HistoryObject> SettingsManager::historyObjectAt(const HistoryPlace& place) const
{
    if (!place.withinPiece)
        return std::nullopt;
    const auto text = userDefaults.textPiece(historyKey, place.piece);
    return text ? historyObjectInPiece(*text, place) : std::nullopt;
}

std::optional<HistoryObject> historyObjectInPiece(std::string_view pieceText, const HistoryPlace& place)
{
    if (!place.withinPiece || place.offset > pieceText.size() || place.length > pieceText.size() - place.offset)
        return std::nullopt;
    return decodeHistoryObject(pieceText.substr(place.offset, place.length));
}

std::optional<HistoryObject> SettingsManager::lastPage() const
{
    return decodeHistoryObject(userDefaults.stringForKey(lastPageKey).value_or(std::string()));
}

void SettingsManager::saveLastPage()
{
    if (auto encoded = encodeOptionalHistoryObject(lastHistoryObject))
        userDefaults.setString(lastPageKey, *encoded);
}

void SettingsManager::clearLastPage()
{
    userDefaults.setString(lastPageKey, std::string_view());
    lastHistoryObject.reset();
}

}  // namespace quorvilander
