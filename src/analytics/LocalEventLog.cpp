#include "analytics/LocalEventLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/Console.h"
#include "platform/UserDirectories.h"

namespace quorvilander {

std::string iso8601Milliseconds(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    // floor, not a cast: a time before 1970 must not round towards the epoch.
    const auto milliseconds = floor<std::chrono::milliseconds>(time);
    const auto day = floor<days>(milliseconds);
    const year_month_day date{day};
    const hh_mm_ss clock{milliseconds - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

LocalEventLog::LocalEventLog()
    : LocalEventLog(standardPath(), std::make_shared<SystemClock>())
{
}

LocalEventLog::LocalEventLog(std::filesystem::path file, std::shared_ptr<const Clock> clock)
    : file_(std::move(file))
    , clock_(std::move(clock))
{
}

LocalEventLog::~LocalEventLog()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::filesystem::path LocalEventLog::standardPath()
{
    return userStateDirectory() / "quorvilander" / "events.jsonl";
}

void LocalEventLog::configure()
{
    // The file is made with its first line: while the user allows no usage data, none exists.
}

void LocalEventLog::logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters)
{
    nlohmann::ordered_json line;
    line["time"] = iso8601Milliseconds(clock_->now());
    line["event"] = name;
    if (parameters && !parameters->empty()) {
        auto& object = line["parameters"] = nlohmann::ordered_json::object();
        for (const auto& [key, value] : *parameters)
            std::visit([&, &key = key](const auto& v) { object[key] = v; }, value);
    }
    writeLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void LocalEventLog::setUserProperty(const std::string& name, const std::string& value)
{
    nlohmann::ordered_json line;
    line["time"] = iso8601Milliseconds(clock_->now());
    line["user_property"] = name;
    line["value"] = value;
    writeLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool LocalEventLog::openLocked()
{
    if (descriptor_ >= 0)
        return true;
    std::error_code folderError;
    std::filesystem::create_directories(file_.parent_path(), folderError);
    if (folderError) {
        errno = folderError.value();
        return false;
    }
    descriptor_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    return descriptor_ >= 0;
}

void LocalEventLog::writeLine(std::string line)
{
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    bool written = false;
    if (openLocked()) {
        // One write call per line: with O_APPEND the line lands whole at the end, also when the
        // tool or another instance appends to the same file.
        ssize_t count;
        do
            count = ::write(descriptor_, line.data(), line.size());
        while (count < 0 && errno == EINTR);
        written = count == static_cast<ssize_t>(line.size());
        if (!written && count >= 0) {
            // A partial line (full disk): end it, so that the next line starts clean.
            [[maybe_unused]] auto ended = ::write(descriptor_, "\n", 1);
            errno = ENOSPC;
        }
        if (!written) {
            // Reopen at the next line: the file may have been removed or its disk freed.
            int error = errno;
            ::close(descriptor_);
            descriptor_ = -1;
            errno = error;
        }
    }
    if (written) {
        failing_ = false;
        return;
    }
    if (!failing_)
        consolePrint("Could not write to the usage event log " + file_.string() + ": " + std::strerror(errno) +
                     "; events are dropped until it can be written");
    failing_ = true;
}

}  // namespace quorvilander
