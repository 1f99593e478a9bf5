/*
 * Parses a remote configuration body into text values, judges its served media type, and lists
 * stored keys by prefix; problems come back as readable text.
 */
#include "remote/RemoteConfigDocument.h"

#include <nlohmann/json.hpp>

namespace quorvilander {

RemoteConfigDocument parseRemoteConfigDocument(std::string_view text)
{
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return {std::nullopt, std::string("The remote configuration is not valid JSON: ") + error.what()};
    }
    if (!document.is_object())
        return {std::nullopt, "The remote configuration is not a JSON object"};

    RemoteConfigValues values;
    // Strings keep their text, and numbers and booleans keep their JSON spelling; null, arrays and
    // objects are dropped.
    for (const auto& [key, value] : document.items()) {
        if (value.is_string())
            values.emplace(key, value.get<std::string>());
        else if (value.is_number() || value.is_boolean())
            values.emplace(key, value.dump());
    }
    return {std::move(values), {}};
}

std::optional<std::string> remoteConfigMediaTypeProblem(std::optional<std::string_view> mediaType)
{
    if (!mediaType || mediaType->empty())
        return "The remote configuration was served without a content type; JSON was expected";
    // Only ASCII letters are folded, so the locale plays no part.
    std::string lower(*mediaType);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // A structured-syntax suffix needs a subtype in front of it: "application/+json" is no type.
    const auto slash = lower.find('/');
    // "application/vnd.x+json" (22 characters) passes because slash + 1 = 12 is below 22 - 5 = 17;
    // "application/+json" gives 12 against 12 and fails.
    const bool jsonSuffix = lower.ends_with("+json") && slash != std::string::npos && slash + 1 < lower.size() - 5;
    if (lower == "application/json" || lower == "text/plain" || jsonSuffix)
        return std::nullopt;
    return "The remote configuration was served as " + std::string(*mediaType) + ", not as JSON";
}

std::vector<std::string> remoteConfigKeysWithPrefix(const RemoteConfigValues& values, std::string_view prefix)
{
    std::vector<std::string> keys;
    // The map is sorted, so matching keys form one run starting at lower_bound; the loop ends at
    // the first key past it.
    for (auto it = values.lower_bound(std::string(prefix)); it != values.end() && it->first.starts_with(prefix); ++it)
        keys.push_back(it->first);
    return keys;
}

}  // namespace quorvilander
