#include <cstddef>
#include <string_view>

#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {

// Addresses whose content comes from the page itself rather than from a place: a page can make
// them say anything (a "data:" login form), and reopened they would not be what was seen. They
// are never history and never the last page.
bool isPageMadeAddress(std::string_view url)
{
    for (std::string_view scheme : {"data:", "javascript:", "blob:"}) {
        if (url.size() < scheme.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == scheme[i];
        }
        if (same)
            return true;
    }
    return false;
}

}  // namespace

void SettingsManager::addHistoryObject(const HistoryObject& object)
{
    if (!userDefaults.boolForKey(keepHistoryKey))
        return;
    // One record per visit: the page offers itself at every progress report past half-way.
    if (lastHistoryObject && lastHistoryObject->url == object.url)
        return;
    // The built-in start page is never history, and it does not reset the duplicate test.
    if (object.url.starts_with("file://"))
        return;
    if (isPageMadeAddress(object.url))
        return;
    // Appending writes the same text as reading, concatenating and writing back, at a cost that
    // does not grow with the history.
    if (auto encoded = encodeHistoryObject(object))
        userDefaults.appendString(historyKey, *encoded + historySeparator);
    lastHistoryObject = object;
}

std::vector<HistoryObject> SettingsManager::historyObjects() const
{
    const std::string text = userDefaults.stringForKey(historyKey).value_or(std::string());
    const std::string_view separator = historySeparator;
    std::vector<HistoryObject> objects;
    std::string_view rest = text;
    // k separators make k + 1 pieces; the empty piece after the final separator never decodes.
    while (true) {
        const auto end = rest.find(separator);
        if (auto object = decodeHistoryObject(rest.substr(0, end)))
            objects.push_back(std::move(*object));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + separator.size());
    }
    return objects;
}

std::optional<HistoryObject> SettingsManager::lastPage() const
{
    return decodeHistoryObject(userDefaults.stringForKey(lastPageKey).value_or(std::string()));
}

void SettingsManager::saveLastPage()
{
    if (auto encoded = encodeOptionalHistoryObject(lastHistoryObject))
        userDefaults.setString(lastPageKey, *encoded);
}

void SettingsManager::clearLastPage()
{
    userDefaults.setString(lastPageKey, std::string_view());
    lastHistoryObject.reset();
}

}  // namespace quorvilander
