#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/PreferencesStore.h"

namespace quorvilander {

// The typed reads of the store, applied to one value (stored, registered or absent). Every store
// implementation answers through these, so they all read alike.
bool preferenceAsBool(const std::optional<PreferenceValue>& value);
std::optional<std::string> preferenceAsString(const std::optional<PreferenceValue>& value);
float preferenceAsFloat(const std::optional<PreferenceValue>& value);
std::int64_t preferenceAsInteger(const std::optional<PreferenceValue>& value);

// "bool", "int", "float" or "string".
const char* preferenceTypeName(const PreferenceValue& value);
// true/false, a decimal number (floats in their shortest exact form), or the text as it stands.
std::string preferenceDisplayText(const PreferenceValue& value);

}  // namespace quorvilander
