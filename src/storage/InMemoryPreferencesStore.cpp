#include "storage/InMemoryPreferencesStore.h"

#include "storage/PreferenceValue.h"

namespace quorvilander {

void InMemoryPreferencesStore::registerDefaults(const std::map<std::string, PreferenceValue>& defaults)
{
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults)
        defaults_.insert_or_assign(key, value);
}

std::optional<PreferenceValue> InMemoryPreferencesStore::lookup(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    if (auto found = stored_.find(key); found != stored_.end())
        return found->second;
    if (auto found = defaults_.find(key); found != defaults_.end())
        return found->second;
    return std::nullopt;
}

bool InMemoryPreferencesStore::boolForKey(std::string_view key) const { return preferenceAsBool(lookup(key)); }
std::optional<std::string> InMemoryPreferencesStore::stringForKey(std::string_view key) const { return preferenceAsString(lookup(key)); }
float InMemoryPreferencesStore::floatForKey(std::string_view key) const { return preferenceAsFloat(lookup(key)); }
std::int64_t InMemoryPreferencesStore::integerForKey(std::string_view key) const { return preferenceAsInteger(lookup(key)); }
std::optional<PreferenceValue> InMemoryPreferencesStore::valueForKey(std::string_view key) const { return lookup(key); }

void InMemoryPreferencesStore::store(std::string_view key, PreferenceValue value)
{
    std::lock_guard lock(mutex_);
    std::string name(key);
    persist(name, value);
    stored_.insert_or_assign(std::move(name), std::move(value));
}

void InMemoryPreferencesStore::setBool(std::string_view key, bool value) { store(key, value); }
void InMemoryPreferencesStore::setInteger(std::string_view key, std::int64_t value) { store(key, value); }
void InMemoryPreferencesStore::setFloat(std::string_view key, float value) { store(key, static_cast<double>(value)); }
void InMemoryPreferencesStore::setString(std::string_view key, std::string_view value) { store(key, std::string(value)); }

void InMemoryPreferencesStore::appendString(std::string_view key, std::string_view suffix)
{
    std::lock_guard lock(mutex_);
    auto found = stored_.find(key);
    if (found == stored_.end() || !std::holds_alternative<std::string>(found->second)) {
        std::string base;
        if (auto registered = defaults_.find(key); registered != defaults_.end())
            base = preferenceAsString(registered->second).value_or(std::string());
        found = stored_.insert_or_assign(std::string(key), PreferenceValue(std::move(base))).first;
        // The base itself is not yet persisted: write it whole, then the suffix goes in the append.
        std::get<std::string>(found->second).append(suffix);
        persist(found->first, found->second);
        return;
    }
    std::get<std::string>(found->second).append(suffix);
    persistAppend(found->first, suffix, found->second);
}

std::vector<std::pair<std::string, PreferenceValue>> InMemoryPreferencesStore::storedValues() const
{
    std::lock_guard lock(mutex_);
    return {stored_.begin(), stored_.end()};
}

std::vector<std::pair<std::string, PreferenceValue>> InMemoryPreferencesStore::registeredDefaults() const
{
    std::lock_guard lock(mutex_);
    return {defaults_.begin(), defaults_.end()};
}

void InMemoryPreferencesStore::setStoredWithoutPersisting(std::string key, PreferenceValue value)
{
    std::lock_guard lock(mutex_);
    stored_.insert_or_assign(std::move(key), std::move(value));
}

}  // namespace quorvilander
