#pragma once

#include <mutex>

#include "storage/PreferencesStore.h"

namespace quorvilander {

// A store that lives only as long as the object: the defaults layer and the stored values in
// memory. The persistent store keeps the same in-memory picture in front of its database.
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
    std::vector<std::pair<std::string, PreferenceValue>> storedValues() const override;
    std::vector<std::pair<std::string, PreferenceValue>> registeredDefaults() const override;

protected:
    // Called with the lock held after a value changed in memory; the persistent store writes it.
    virtual void persist(const std::string& key, const PreferenceValue& value) { (void)key; (void)value; }
    virtual void persistAppend(const std::string& key, std::string_view suffix, const PreferenceValue& whole)
    {
        (void)suffix;
        persist(key, whole);
    }
    void setStoredWithoutPersisting(std::string key, PreferenceValue value);

private:
    std::optional<PreferenceValue> lookup(std::string_view key) const;
    void store(std::string_view key, PreferenceValue value);

    mutable std::mutex mutex_;
    std::map<std::string, PreferenceValue, std::less<>> defaults_;
    std::map<std::string, PreferenceValue, std::less<>> stored_;
};

}  // namespace quorvilander
