#pragma once

#include <cstdint>
#include <functional>

#include "platform/ObserverList.h"
#include "platform/SharedReplacement.h"
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/HistoryObject.h"
#include "storage/PreferencesStore.h"

namespace quorvilander {

// Where a record lies in the stored history: the piece of the text (see `PreferencesStore::
// readTextPieces`) and the bytes within it. A record whose text runs over two pieces has no range
// of its own (`withinPiece` false) and can only be kept as it was read; `piece` and `offset` then
// tell where it starts. Ordering places orders records as they are stored.
struct HistoryPlace {
    std::int64_t piece = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool withinPiece = true;

    bool isStoredBefore(const HistoryPlace& other) const
    {
        return piece != other.piece ? piece < other.piece : offset < other.offset;
    }
    friend bool operator==(const HistoryPlace&, const HistoryPlace&) = default;
};

// The record at the place within the text of its piece; nothing when it has no range there.
std::optional<HistoryObject> historyObjectInPiece(std::string_view pieceText, const HistoryPlace& place);

// The app's single access point to the preferences store: the key texts, the registered
// defaults, the in-memory last history record and the history and last-page operations.
class SettingsManager {
public:
    // Created on first use, exactly once even under concurrent first use, on the standard store.
    static SettingsManager& shared();

    // For tests and tools that work on a store of their own. Registers the defaults on it.
    explicit SettingsManager(PreferencesStore& store);

    // Makes `shared()` answer with another instance for the life of this object (tests, tools).
    using ScopedShared = SharedReplacement<SettingsManager>::Scope;

    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    PreferencesStore& userDefaults;
    const std::string historyKey{"QUORVILANDER_HISTORY"};
    const std::string keepHistoryKey{"KEEP_HISTORY"};
    const std::string historySeparator{"<!iEND!i>"};
    const std::string reopenOnLastPageKey{"REOPEN_LAST_PAGE"};
    const std::string enableFacialTrackingKey{"ENABLE_FACIAL_TRACKING"};
    const std::string sendUsageDataKey{"SEND_USAGE_DATA"};
    const std::string lastPageKey{"LAST_PAGE_KEY"};
    const std::string lastFontOffsetKey{"LAST_FONT_OFFSET"};
    const std::string sawTutorialKey{"SAW_TUTORIAL"};
    const std::string bigFontNearKey{"BIG_FONT_NEAR_KEY"};
    // The reader view's font: "sans", "serif" or "opendyslexic".
    const std::string readerFontKey{"READER_FONT"};
    // The last record accepted in this run; never loaded from the store. Main thread only.
    std::optional<HistoryObject> lastHistoryObject;

    // Raises "face_tracking_on" or "face_tracking_off", then writes the preference.
    void setFacialTracking(bool on);
    // Who raises that event. Storage sits below analytics, so the analytics gate installs itself
    // here when its client is set; without one the preference is only written. Main thread only.
    static void setFacialTrackingObserver(std::function<void(bool on)> observer);

    // Writes the reader view's font (its name, as under `readerFontKey`) and tells every observer,
    // so that a reader view on screen takes it at once. Main thread only.
    void setReaderFont(std::string_view name);
    // Calls the handler after each `setReaderFont` until the observation goes. Main thread only.
    std::unique_ptr<Observation> observeReaderFont(std::function<void()> handler);

    // Records a visit (main thread).
    void addHistoryObject(const HistoryObject& object);
    // The decoded history in stored order, oldest first; undecodable pieces are skipped.
    std::vector<HistoryObject> historyObjects() const;
    // Each decodable record with its place, in stored order or the last stored first, read piece
    // by piece so that the whole history is never in memory. `visit` returns false to stop.
    // Safe from any thread.
    void forEachHistoryObject(PieceOrder order,
                              const std::function<bool(HistoryObject&& object, const HistoryPlace& place)>& visit) const;
    // The record at the place, read again; nothing once it is gone or when it has no range.
    std::optional<HistoryObject> historyObjectAt(const HistoryPlace& place) const;
    // The stored last page, or nothing.
    std::optional<HistoryObject> lastPage() const;
    // Writes the last accepted record, or the JSON literal null, under the last-page key.
    void saveLastPage();
    // Forgets the last page, in the store and in memory.
    void clearLastPage();

private:
    ObserverList<> readerFontObservers_;
};

}  // namespace quorvilander
