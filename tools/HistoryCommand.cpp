#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "screens/DayLabelFormatter.h"
#include "screens/HistoryDayModel.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "storage/SqlitePreferencesStore.h"
#include "tools/Commands.h"

namespace quorvilander::tool {

namespace {

constexpr const char* historyUsage = "usage: history list | days [--locale LANG] [--timezone ZONE] | clear";

struct DaysOptions {
    std::optional<std::string> locale;    // nothing: the user's locale
    std::optional<std::string> timeZone;  // nothing: the system's zone
};

// Reads the options of `days`; a usage error gives the exit status.
std::optional<int> readDaysOptions(const std::vector<std::string>& words, DaysOptions& options)
{
    for (std::size_t index = 0; index < words.size(); index += 2) {
        const std::string& option = words[index];
        if (option != "--locale" && option != "--timezone")
            return fail(usageError, "history days: unknown option " + option + "\n" + historyUsage);
        if (index + 1 == words.size())
            return fail(usageError, "history days: " + option + " needs a value\n" + historyUsage);
        (option == "--locale" ? options.locale : options.timeZone) = words[index + 1];
    }
    if (options.timeZone && !DayLabelFormatter::isKnownTimeZone(*options.timeZone))
        return fail(usageError, "history days: unknown time zone " + *options.timeZone);
    return std::nullopt;
}

void listHistory()
{
    // Record by record as the store hands out its pieces: the whole history is never in memory.
    SettingsManager::shared().forEachHistoryObject(PieceOrder::oldestFirst, [](HistoryObject&& object, const HistoryPlace&) {
        // A decoded record always encodes again: its texts are valid UTF-8, its date finite.
        if (auto encoded = encodeHistoryObject(object))
            std::printf("%s\n", encoded->c_str());
        return true;
    });
}

void listDays(const DaysOptions& options)
{
    const DayLabelFormatter formatter(options.locale, options.timeZone);
    const HistoryDayModel model = HistoryDayModel::read(SettingsManager::shared(), formatter).model;
    for (std::size_t section = 0; section < model.sectionCount(); ++section)
        std::printf("%s\t%zu\n", model.sectionTitle(section).c_str(), model.rowCount(section));
}

void clearHistory()
{
    SettingsManager& settings = SettingsManager::shared();
    settings.userDefaults.setString(settings.historyKey, "");
}

}  // namespace

int historyCommand(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return fail(usageError, historyUsage);
    const std::string& action = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    DaysOptions options;
    if (action == "days") {
        if (auto status = readDaysOptions(rest, options))
            return *status;
    } else if (action == "list" || action == "clear") {
        if (!rest.empty())
            return fail(usageError, "history " + action + " takes no arguments");
    } else {
        return fail(usageError, historyUsage);
    }

    try {
        // A store that could not be opened answers from memory only: its history is not the user's.
        auto* store = dynamic_cast<SqlitePreferencesStore*>(&SettingsManager::shared().userDefaults);
        if (store && !store->isPersistent())
            return fail(failure, "history " + action + ": the preferences in " + store->file().string() + " cannot be used");
        if (action == "list")
            listHistory();
        else if (action == "days")
            listDays(options);
        else
            clearHistory();
        return success;
    } catch (const std::exception& error) {
        return fail(failure, "history " + action + ": " + error.what());
    }
}

}  // namespace quorvilander::tool
