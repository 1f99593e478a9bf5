/*
 * Runs `prefs list | get | set` against the app's shared preferences store. prefsCommand checks
 * the verb and the argument count and refuses a SQLite store that is not persistent. It then hands
 * off to list, get or set. set parses the value text strictly for its type before writing. It then
 * asks a SQLite store whether that key was saved, so a write kept only in memory ends as a
 * failure.
 */
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "storage/PreferenceValue.h"
#include "storage/SettingsManager.h"
#include "storage/SqlitePreferencesStore.h"
#include "tools/Commands.h"

namespace quorvilander::tool {
namespace {

constexpr const char* prefsUsage = "usage: prefs list | get KEY | set KEY bool|int|float|string VALUE";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "-" then digits only: from_chars alone would also take a leading part of "12abc".
std::optional<std::int64_t> parseInteger(std::string_view text)
{
    // A single leading minus is allowed; "-" alone leaves digits empty and is rejected, as are
    // "+5" and " 5".
    std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    std::int64_t number = 0;
    // The whole text is parsed, minus included, so the int64 minimum fits; a value beyond the
    // int64 range gives result_out_of_range and is rejected.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// A decimal number (digits with an optional point and exponent) that a float can hold; no
// "inf" or "nan".
std::optional<float> parseFloat(std::string_view text)
{
    std::string_view unsigned_ = text.starts_with('-') ? text.substr(1) : text;
    // Requiring a digit or point first rules out "inf", "nan" and a leading "+"; forms like ".5"
    // or "1e5" are left to from_chars.
    if (unsigned_.empty() || !(isDigit(unsigned_.front()) || unsigned_.front() == '.'))
        return std::nullopt;
    float number = 0;
    // general accepts fixed and scientific notation; an overflow such as "1e50" gives
    // result_out_of_range, and trailing text like "1.5x" fails the end check.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

int list(PreferencesStore& store)
{
    // Stored values are inserted after the registered defaults so they replace them; the map
    // prints keys in sorted order.
    std::map<std::string, PreferenceValue> merged;
    for (auto& [key, value] : store.registeredDefaults())
        merged.insert_or_assign(std::move(key), std::move(value));
    for (auto& [key, value] : store.storedValues())
        merged.insert_or_assign(std::move(key), std::move(value));
    for (const auto& [key, value] : merged)
        std::printf("%s\t%s\t%s\n", key.c_str(), preferenceTypeName(value), preferenceDisplayText(value).c_str());
    return success;
}

int get(PreferencesStore& store, const std::string& key)
{
    auto value = store.valueForKey(key);
    // A missing key is a failure with status 1, not a usage error.
    if (!value)
        return fail(failure, "prefs get: no value for the key " + key);
    const std::string text = preferenceDisplayText(*value);
    // fwrite with the size writes the whole text even if it holds a NUL byte, which %s would cut
    // short.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return success;
}

int set(PreferencesStore& store, const std::string& key, const std::string& type, const std::string& text)
{
    if (type == "bool") {
        // Only the exact lowercase words count; "True" or "1" is a usage error.
        if (text != "true" && text != "false")
            return fail(usageError, "prefs set: a bool is true or false, not \"" + text + "\"\n" + prefsUsage);
        store.setBool(key, text == "true");
    } else if (type == "int") {
        auto number = parseInteger(text);
        if (!number)
            return fail(usageError, "prefs set: not a decimal 64-bit integer: \"" + text + "\"\n" + prefsUsage);
        store.setInteger(key, *number);
    } else if (type == "float") {
        auto number = parseFloat(text);
        if (!number)
            return fail(usageError, "prefs set: not a decimal number in the float range: \"" + text + "\"\n" + prefsUsage);
        store.setFloat(key, *number);
    } else if (type == "string") {
        // Any text is a valid string, the empty one included.
        store.setString(key, text);
    } else {
        return fail(usageError, "prefs set: unknown type \"" + type + "\"\n" + prefsUsage);
    }
    // The store keeps a value it could not write in memory; for the tool that is a failure.
    if (auto* onDisk = dynamic_cast<SqlitePreferencesStore*>(&store); onDisk && !onDisk->isSaved(key))
        return fail(failure, "prefs set: the value of " + key + " could not be saved in " + onDisk->file().string());
    return success;
}

}  // namespace

int prefsCommand(const std::vector<std::string>& arguments)
{
    // With no arguments the verb is empty, matches no form and ends in the usage error.
    const std::string verb = arguments.empty() ? std::string() : arguments[0];
    const bool wellFormed = (verb == "list" && arguments.size() == 1) || (verb == "get" && arguments.size() == 2) ||
                            (verb == "set" && arguments.size() == 4);
    if (!wellFormed)
        return fail(usageError, prefsUsage);

    // The app's own holder: the same file, and the same registered defaults behind it.
    PreferencesStore& store = SettingsManager::shared().userDefaults;
    // A store that could not be opened answers from memory only: its values are not the user's.
    if (auto* onDisk = dynamic_cast<SqlitePreferencesStore*>(&store); onDisk && !onDisk->isPersistent())
        return fail(failure, "prefs " + verb + ": the preferences in " + onDisk->file().string() + " cannot be used");
    if (verb == "list")
        return list(store);
    if (verb == "get")
        return get(store, arguments[1]);
    // Reached only for set with exactly four words, as wellFormed required.
    return set(store, arguments[1], arguments[2], arguments[3]);
}

}  // namespace quorvilander::tool
