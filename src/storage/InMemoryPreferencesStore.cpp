/*
 * Keeps preferences in memory in two maps, values written by the app and registered defaults,
 * behind a shared mutex, so lookups prefer a written value and fall back to the default. The
 * setters and appendString also take a second mutex, writeOrder_, which puts them one at a time.
 * Each of them passes the change to persist or persistAppend before it updates the map under the
 * exclusive lock, so readers wait only for the map update itself. Text is handed out as a single
 * piece with id 0.
 */
#include "storage/InMemoryPreferencesStore.h"

#include <algorithm>

#include "storage/PreferenceValue.h"

namespace quorvilander {

// Defaults live only in memory and are never persisted. Registering a key again replaces its
// earlier default, and a value that is already written still hides it.
void InMemoryPreferencesStore::registerDefaults(const std::map<std::string, PreferenceValue>& defaults)
{
    std::lock_guard order(writeOrder_);
    std::unique_lock lock(mutex_);
    for (const auto& [key, value] : defaults)
        defaults_.insert_or_assign(key, value);
}

// Applies `reader` to the stored value, else the registered one, else nullptr, in place.
template <typename Read>
auto InMemoryPreferencesStore::read(std::string_view key, Read reader) const
{
    // The reader runs while the shared lock is held, so it converts the value where it lies
    // instead of working on a copy.
    std::shared_lock lock(mutex_);
    if (auto found = stored_.find(key); found != stored_.end())
        return reader(&found->second);
    if (auto found = defaults_.find(key); found != defaults_.end())
        return reader(&found->second);
    return reader(static_cast<const PreferenceValue*>(nullptr));
}

bool InMemoryPreferencesStore::boolForKey(std::string_view key) const
{
    return read(key, [](const PreferenceValue* value) { return preferenceAsBool(value); });
}

std::optional<std::string> InMemoryPreferencesStore::stringForKey(std::string_view key) const
{
    return read(key, [](const PreferenceValue* value) { return preferenceAsString(value); });
}

float InMemoryPreferencesStore::floatForKey(std::string_view key) const
{
    return read(key, [](const PreferenceValue* value) { return preferenceAsFloat(value); });
}

std::int64_t InMemoryPreferencesStore::integerForKey(std::string_view key) const
{
    return read(key, [](const PreferenceValue* value) { return preferenceAsInteger(value); });
}

std::optional<PreferenceValue> InMemoryPreferencesStore::valueForKey(std::string_view key) const
{
    return read(key, [](const PreferenceValue* value) {
        return value ? std::optional<PreferenceValue>(*value) : std::nullopt;
    });
}

void InMemoryPreferencesStore::store(std::string_view key, PreferenceValue value)
{
    // Persisting happens outside mutex_, so readers are not blocked while it runs. writeOrder_
    // keeps two concurrent writers from persisting in one order and updating the map in the other.
    std::lock_guard order(writeOrder_);
    std::string name(key);
    persist(name, value);
    std::unique_lock lock(mutex_);
    stored_.insert_or_assign(std::move(name), std::move(value));
}

void InMemoryPreferencesStore::setBool(std::string_view key, bool value) { store(key, value); }
void InMemoryPreferencesStore::setInteger(std::string_view key, std::int64_t value) { store(key, value); }
// Kept as a double; floatForKey converts it back.
void InMemoryPreferencesStore::setFloat(std::string_view key, float value) { store(key, static_cast<double>(value)); }
void InMemoryPreferencesStore::setString(std::string_view key, std::string_view value) { store(key, std::string(value)); }

void InMemoryPreferencesStore::appendString(std::string_view key, std::string_view suffix)
{
    std::lock_guard order(writeOrder_);
    std::string name(key);
    // Only writers change the picture and they are all held at `writeOrder_`, so what this
    // reads stays true until the append below.
    std::optional<std::string> newText;
    {
        std::shared_lock lock(mutex_);
        auto found = stored_.find(name);
        // A written value that is not text counts as no text. Example: with the default "ab" and a
        // written bool, appending "c" writes "abc" as a plain value.
        if (found == stored_.end() || !std::holds_alternative<std::string>(found->second)) {
            auto registered = defaults_.find(name);
            newText = registered == defaults_.end() ? std::string() : preferenceAsString(&registered->second).value_or(std::string());
            newText->append(suffix);
        }
    }
    if (newText) {
        // Nothing textual is stored yet: the whole text is written as a plain value.
        persist(name, *newText);
        std::unique_lock lock(mutex_);
        stored_.insert_or_assign(std::move(name), PreferenceValue(std::move(*newText)));
        return;
    }
    // Only the suffix is passed on, not the whole text.
    persistAppend(name, suffix);
    // When the text must move to a larger buffer (the history is megabytes long), the copy is made
    // beside it under the shared lock and only swapped in under the exclusive one, so that readers
    // never wait for the copy. The old buffer is freed after the lock is released.
    std::string grown;
    bool moved = false;
    {
        std::shared_lock lock(mutex_);
        // The branch above found a text under this key, and every other path through this method
        // that writes it is held at writeOrder_.
        const auto& text = std::get<std::string>(stored_.find(name)->second);
        if (text.capacity() - text.size() < suffix.size()) {
            // Example: size 10, capacity 15, suffix 8. The 5 free bytes are fewer than 8, so
            // max(18, 30) = 30 bytes are reserved. Doubling the capacity keeps repeated appends
            // from copying the text each time.
            grown.reserve(std::max(text.size() + suffix.size(), 2 * text.capacity()));
            grown.append(text).append(suffix);
            moved = true;
        }
    }
    std::unique_lock lock(mutex_);
    auto& text = std::get<std::string>(stored_.find(name)->second);
    if (moved)
        text.swap(grown);
    else
        text.append(suffix);
}

void InMemoryPreferencesStore::readTextPieces(std::string_view key, PieceOrder,
                                              const std::function<bool(const TextPiece&)>& sink) const
{
    // The order is ignored because there is only one piece, and the sink's return value is not
    // used. Nothing reaches the sink when the key has no text.
    if (auto text = stringForKey(key))
        sink(TextPiece{0, *text});
}

std::optional<std::string> InMemoryPreferencesStore::textPiece(std::string_view key, std::int64_t id) const
{
    // Any id other than 0 yields nothing.
    return id == 0 ? stringForKey(key) : std::nullopt;
}

std::vector<std::pair<std::string, PreferenceValue>> InMemoryPreferencesStore::storedValues() const
{
    std::shared_lock lock(mutex_);
    // This is a copy of the written values only; defaults are not included.
    return {stored_.begin(), stored_.end()};
}

std::vector<std::pair<std::string, PreferenceValue>> InMemoryPreferencesStore::registeredDefaults() const
{
    std::shared_lock lock(mutex_);
    return {defaults_.begin(), defaults_.end()};
}

void InMemoryPreferencesStore::setStoredWithoutPersisting(std::string key, PreferenceValue value)
{
    // Changes only the map; persist is not called.
    std::unique_lock lock(mutex_);
    stored_.insert_or_assign(std::move(key), std::move(value));
}

std::optional<PreferenceValue> InMemoryPreferencesStore::storedValue(std::string_view key) const
{
    // Unlike valueForKey, this does not fall back to a registered default.
    std::shared_lock lock(mutex_);
    if (auto found = stored_.find(key); found != stored_.end())
        return found->second;
    return std::nullopt;
}

}  // namespace quorvilander
