#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "screens/DayLabelFormatter.h"
#include "screens/HistoryDayModel.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "tools/Commands.h"

namespace quorvilander::tool {

namespace {

constexpr const char* historyUsage = "usage: history list | days [--locale LANG] [--timezone ZONE] | clear";

int listHistory()
{
    for (const HistoryObject& object : SettingsManager::shared().historyObjects()) {
        // A decoded record always encodes again: its texts are valid UTF-8, its date finite.
        if (auto encoded = encodeHistoryObject(object))
            std::printf("%s\n", encoded->c_str());
    }
    return success;
}

int listDays(const std::vector<std::string>& options)
{
    std::optional<std::string> locale;
    std::optional<std::string> timeZone;
    for (std::size_t index = 0; index < options.size(); index += 2) {
        const std::string& option = options[index];
        if (option != "--locale" && option != "--timezone")
            return fail(usageError, "history days: unknown option " + option + "\n" + historyUsage);
        if (index + 1 == options.size())
            return fail(usageError, "history days: " + option + " needs a value\n" + historyUsage);
        (option == "--locale" ? locale : timeZone) = options[index + 1];
    }
    if (timeZone && !DayLabelFormatter::isKnownTimeZone(*timeZone))
        return fail(usageError, "history days: unknown time zone " + *timeZone);

    const DayLabelFormatter formatter(locale, timeZone);
    const HistoryDayModel model(SettingsManager::shared().historyObjects(), formatter);
    for (std::size_t section = 0; section < model.sectionCount(); ++section)
        std::printf("%s\t%zu\n", model.sectionTitle(section).c_str(), model.rowCount(section));
    return success;
}

int clearHistory()
{
    SettingsManager& settings = SettingsManager::shared();
    settings.userDefaults.setString(settings.historyKey, "");
    return success;
}

}  // namespace

int historyCommand(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return fail(usageError, historyUsage);
    const std::string& action = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    try {
        if (action == "days")
            return listDays(rest);
        if (action != "list" && action != "clear")
            return fail(usageError, historyUsage);
        if (!rest.empty())
            return fail(usageError, "history " + action + " takes no arguments");
        return action == "list" ? listHistory() : clearHistory();
    } catch (const std::exception& error) {
        return fail(failure, "history " + action + ": " + error.what());
    }
}

}  // namespace quorvilander::tool
