#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/PreferencesStore.h"

namespace quorvilander {

// The typed reads of the store, applied to one value (stored, registered or absent). Every store
// implementation answers through these, so they all read alike. The pointer forms read a value in
// place (nullptr: absent), so that a Boolean read never copies a long text.
bool preferenceAsBool(const PreferenceValue* value);
std::optional<std::string> preferenceAsString(const PreferenceValue* value);
float preferenceAsFloat(const PreferenceValue* value);
std::int64_t preferenceAsInteger(const PreferenceValue* value);

inline bool preferenceAsBool(const std::optional<PreferenceValue>& value) { return preferenceAsBool(value ? &*value : nullptr); }
inline std::optional<std::string> preferenceAsString(const std::optional<PreferenceValue>& value) { return preferenceAsString(value ? &*value : nullptr); }
inline float preferenceAsFloat(const std::optional<PreferenceValue>& value) { return preferenceAsFloat(value ? &*value : nullptr); }
inline std::int64_t preferenceAsInteger(const std::optional<PreferenceValue>& value) { return preferenceAsInteger(value ? &*value : nullptr); }

// "bool", "int", "float" or "string".
const char* preferenceTypeName(const PreferenceValue& value);
// true/false, a decimal number, or the text as it stands. A float is written in the shortest form
// that reads back as the same value; one that came from a 32-bit float (every float the store
// writes) as the same 32-bit float, so 0.1 shows as "0.1".
std::string preferenceDisplayText(const PreferenceValue& value);

}  // namespace quorvilander
