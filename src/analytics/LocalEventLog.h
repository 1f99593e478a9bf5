#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/AnalyticsClient.h"
#include "platform/Clock.h"

namespace quorvilander {

// The analytics client that keeps usage events on the device: one JSON object a line, appended to
// a file. An event line holds "time" (UTC, ISO 8601 with milliseconds), "event" and, only for an
// event that has parameters, "parameters"; a user property line holds "time", "user_property"
// and "value". Safe from any thread; a line that cannot be written is lost, nothing else.
class LocalEventLog final : public AnalyticsClient {
public:
    // $XDG_STATE_HOME/quorvilander/events.jsonl (~/.local/state/... when unset), the wall clock.
    LocalEventLog();
    LocalEventLog(std::filesystem::path file, std::shared_ptr<const Clock> clock);
    ~LocalEventLog() override;

    LocalEventLog(const LocalEventLog&) = delete;
    LocalEventLog& operator=(const LocalEventLog&) = delete;

    // Touches nothing: the file and its folder are made when the first line is written.
    void configure() override;
    void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;
    void setUserProperty(const std::string& name, const std::string& value) override;

    const std::filesystem::path& file() const { return file_; }

    static std::filesystem::path standardPath();

private:
    void writeLine(std::string line);
    bool openLocked();

    const std::filesystem::path file_;
    const std::shared_ptr<const Clock> clock_;
    std::mutex mutex_;
    int descriptor_ = -1;
    // A failure is reported once, until a line is written again.
    bool failing_ = false;
};

// "2024-02-29T23:59:59.007Z": the time in UTC, to the millisecond (rounded down).
std::string iso8601Milliseconds(std::chrono::system_clock::time_point time);

}  // namespace quorvilander
