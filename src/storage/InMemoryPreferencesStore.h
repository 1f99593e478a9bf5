#pragma once

#include <mutex>
#include <shared_mutex>

#include "storage/PreferencesStore.h"

namespace quorvilander {

// A store that lives only as long as the object: the defaults layer and the stored values in
// memory. The persistent store keeps the same in-memory picture in front of its database and
// answers every read from it.
//
// Two locks keep reads off the disk: writers take `writeOrder_` for the whole write (so the
// order in which values reach the disk is the order in which they reach memory), and the
// picture's own lock only for the moment a value is put in. A read takes the picture's lock
// alone, so it never waits for a disk write.
class InMemoryPreferencesStore : public PreferencesStore {
public:
    void registerDefaults(const std::map<std::string, PreferenceValue>& defaults) override;
    bool boolForKey(std::string_view key) const override;
    std::optional<std::string> stringForKey(std::string_view key) const override;
    float floatForKey(std::string_view key) const override;
    std::int64_t integerForKey(std::string_view key) const override;
    std::optional<PreferenceValue> valueForKey(std::string_view key) const override;
    void setBool(std::string_view key, bool value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setFloat(std::string_view key, float value) override;
    void setString(std::string_view key, std::string_view value) override;
    void appendString(std::string_view key, std::string_view suffix) override;
    // The whole text as the one piece 0.
    void readTextPieces(std::string_view key, PieceOrder order,
                        const std::function<bool(const TextPiece&)>& sink) const override;
    std::optional<std::string> textPiece(std::string_view key, std::int64_t id) const override;
    std::vector<std::pair<std::string, PreferenceValue>> storedValues() const override;
    std::vector<std::pair<std::string, PreferenceValue>> registeredDefaults() const override;

protected:
    // Called in write order, before the value enters the picture, with no lock held that a reader
    // needs. `value` replaces whatever was stored under the key. Must not call back into the store.
    virtual void persist(const std::string& key, const PreferenceValue& value)
    {
        (void)key;
        (void)value;
    }
    // Like `persist`, for an append to a text that is already stored: only the suffix.
    virtual void persistAppend(const std::string& key, std::string_view suffix)
    {
        (void)key;
        (void)suffix;
    }

    // Held by writers for the whole of a write; a subclass that writes around the picture holds it too.
    std::mutex& writeOrder() { return writeOrder_; }

    // Fills the picture without persisting (loading from disk).
    void setStoredWithoutPersisting(std::string key, PreferenceValue value);
    // A copy of the stored value, or nothing; callable from the persist hooks.
    std::optional<PreferenceValue> storedValue(std::string_view key) const;

private:
    template <typename Read>
    auto read(std::string_view key, Read reader) const;
    void store(std::string_view key, PreferenceValue value);

    std::mutex writeOrder_;
    mutable std::shared_mutex mutex_;
    std::map<std::string, PreferenceValue, std::less<>> defaults_;
    std::map<std::string, PreferenceValue, std::less<>> stored_;
};

}  // namespace quorvilander
