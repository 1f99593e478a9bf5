#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvilander {

// Remote values by key, each in its string form.
using RemoteConfigValues = std::map<std::string, std::string>;

struct RemoteConfigDocument {
    // Present when the text was a usable document.
    std::optional<RemoteConfigValues> values;
    // Why the text was not usable, in words fit for a console line.
    std::string error;
};

// Reads a remote configuration: one JSON object of key to value. A text value is its own string
// form; a number or a Boolean has its JSON text (1.50 reads "1.5", 1e3 reads "1000.0"). A null,
// an array or an object is no value: the key is left out, so a parameter reads its default.
RemoteConfigDocument parseRemoteConfigDocument(std::string_view text);

// Why a document served with this media type (the Content-Type without its parameters, nothing
// when the answer had none) is refused, or nothing when it may be read: application/json, any
// "+json" type (application/vnd.example+json) and text/plain are read, in any letter case.
std::optional<std::string> remoteConfigMediaTypeProblem(std::optional<std::string_view> mediaType);

// The keys that start with the prefix, sorted; the empty prefix gives every key.
std::vector<std::string> remoteConfigKeysWithPrefix(const RemoteConfigValues& values, std::string_view prefix);

}  // namespace quorvilander
