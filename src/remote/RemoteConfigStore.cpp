/*
 * Keeps the remote configuration in a preferences store as two JSON texts: the fetch state for one
 * address (entity tag, fetched values and times) and the activated values. fetchState gives back
 * the stored state only when its address matches, and saveFetchState rewrites it whole. activate
 * copies the stored fetched values into the in-memory map and its text under the mutex. The
 * constructor loads the active values once, and lookups afterwards read only that map.
 * planRemoteConfigFetch and remoteConfigRetryDeadline use a state and the current time to choose
 * between the fetched values, waiting and asking the service.
 */
#include "remote/RemoteConfigStore.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/Console.h"

namespace quorvilander {
namespace {

using Json = nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

// Stored times are whole milliseconds since the Unix epoch.
std::int64_t toMilliseconds(TimePoint time)
{
    // duration_cast truncates toward zero, so a time after the epoch can read back up to a
    // millisecond earlier than it was saved.
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

TimePoint fromMilliseconds(std::int64_t milliseconds)
{
    // Callers pass only counts that timeFromJson has checked against the largest the clock's
    // duration can hold.
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::milliseconds(milliseconds)));
}

std::optional<Json> readJsonObject(const PreferencesStore& store, const char* key)
{
    // A missing key gives nothing with no console line; only text that is present but not a JSON
    // object is reported.
    std::optional<std::string> text = store.stringForKey(key);
    if (!text)
        return std::nullopt;
    // With exceptions off, invalid text gives a discarded value instead of throwing.
    Json document = Json::parse(*text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        consolePrint(std::string("Stored remote configs are unreadable, left out: ") + key);
        return std::nullopt;
    }
    return document;
}

// Each entry is read on its own: one that is not text is skipped, the others are kept.
RemoteConfigValues valuesFromJson(const Json& object)
{
    RemoteConfigValues values;
    for (const auto& [key, value] : object.items()) {
        if (value.is_string())
            values.emplace(key, value.get<std::string>());
    }
    return values;
}

std::optional<TimePoint> timeFromJson(const Json& document, const char* field)
{
    // Beyond this a time point would overflow; such a value cannot have been written by us.
    static const std::int64_t latest =
        std::chrono::duration_cast<std::chrono::milliseconds>(TimePoint::duration::max()).count();
    // A time written as a floating-point number (1.5e12) is refused, as is any field that is
    // missing or not a number.
    auto found = document.find(field);
    if (found == document.end() || !found->is_number_integer())
        return std::nullopt;
    const auto milliseconds = found->get<std::int64_t>();
    // Times before the epoch are refused as well.
    if (milliseconds < 0 || milliseconds > latest)
        return std::nullopt;
    return fromMilliseconds(milliseconds);
}

std::string toText(const Json& document)
{
    // The texts come from parsed JSON and are valid UTF-8; replacing keeps a dump from throwing.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

TimePoint remoteConfigRetryDeadline(TimePoint now, std::int64_t waitSeconds)
{
    // 24 hours gives 86400.
    const std::int64_t longest = std::chrono::seconds(longestRemoteConfigWait).count();
    // Clamping before the conversion keeps the sum in range: -5 gives `now`, and 10^18 gives `now`
    // plus 86400 seconds.
    return now + std::chrono::seconds(std::clamp<std::int64_t>(waitSeconds, 0, longest));
}

RemoteConfigFetchPlan planRemoteConfigFetch(const RemoteConfigFetchState& state, TimePoint now,
                                            std::chrono::seconds expiration)
{
    // A fetch time in the future means the clock was set back; those values are not trusted to
    // be recent.
    if (state.values && state.fetchedAt && *state.fetchedAt <= now && now - *state.fetchedAt < expiration)
        return RemoteConfigFetchPlan::useFetchedValues;
    // A deadline two hours ahead throttles, but one 30 hours ahead is ignored and the service is
    // asked.
    if (state.retryAfter && now < *state.retryAfter && *state.retryAfter - now <= longestRemoteConfigWait)
        return RemoteConfigFetchPlan::throttled;
    return RemoteConfigFetchPlan::request;
}

RemoteConfigStore::RemoteConfigStore(PreferencesStore& store)
    : store_(store)
{
    // With no readable active text, the map stays empty and every lookup reads nothing.
    if (auto document = readJsonObject(store_, activeValuesKey))
        active_ = valuesFromJson(*document);
}

RemoteConfigFetchState RemoteConfigStore::fetchState(std::string_view url) const
{
    // Starts with the address alone, so every early return below gives a state with no tag, values
    // or times.
    RemoteConfigFetchState state{std::string(url)};
    auto document = readJsonObject(store_, fetchStateKey);
    if (!document)
        return state;
    auto storedUrl = document->find("url");
    // A state saved for another address is dropped whole, so its tag and values are never used for
    // this one.
    if (storedUrl == document->end() || !storedUrl->is_string() || storedUrl->get<std::string>() != url)
        return state;
    if (auto etag = document->find("etag"); etag != document->end() && etag->is_string())
        state.etag = etag->get<std::string>();
    if (auto values = document->find("values"); values != document->end() && values->is_object())
        state.values = valuesFromJson(*values);
    // Each time field is checked on its own; without fetchedAt, planRemoteConfigFetch never
    // answers with the fetched values.
    state.fetchedAt = timeFromJson(*document, "fetchedAt");
    state.retryAfter = timeFromJson(*document, "retryAfter");
    return state;
}

void RemoteConfigStore::saveFetchState(const RemoteConfigFetchState& state)
{
    // The stored text is replaced whole, so a field left empty in `state` disappears from the
    // store.
    Json document = {{"url", state.url}};
    if (state.etag)
        document["etag"] = *state.etag;
    if (state.fetchedAt)
        document["fetchedAt"] = toMilliseconds(*state.fetchedAt);
    if (state.values)
        document["values"] = *state.values;
    if (state.retryAfter)
        document["retryAfter"] = toMilliseconds(*state.retryAfter);
    store_.setString(fetchStateKey, toText(document));
}

bool RemoteConfigStore::activate()
{
    // Reads what saveFetchState last wrote, whatever its address, not any state held in memory.
    auto document = readJsonObject(store_, fetchStateKey);
    if (!document)
        return false;
    auto fetched = document->find("values");
    if (fetched == document->end() || !fetched->is_object())
        return false;
    // Parsed before locking, so reading the store does not hold up lookups.
    RemoteConfigValues values = valuesFromJson(*fetched);

    std::lock_guard lock(mutex_);
    // Equal maps mean no write and a false result.
    if (values == active_)
        return false;
    active_ = std::move(values);
    // The write happens under the lock, so concurrent activations reach the store in the same
    // order as the map.
    store_.setString(activeValuesKey, toText(Json(active_)));
    return true;
}

std::optional<std::string> RemoteConfigStore::activeValue(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    // The value is copied out under the lock, so it stays valid after a later activate.
    auto found = active_.find(std::string(key));
    if (found == active_.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> RemoteConfigStore::activeKeys(std::string_view prefix) const
{
    std::lock_guard lock(mutex_);
    return remoteConfigKeysWithPrefix(active_, prefix);
}

}  // namespace quorvilander
