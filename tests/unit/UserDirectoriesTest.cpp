/*
 * Checks that the config and state directory lookups follow the XDG base-directory rules: an
 * absolute XDG_CONFIG_HOME or XDG_STATE_HOME is used as given, while an unset, empty or relative
 * one falls back to .config or .local/state under HOME. Each case sets HOME and both XDG variables
 * through ScopedVariable, which restores them when the case ends, and also checks the preference
 * database and event log paths built on those directories.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "analytics/LocalEventLog.h"
#include "platform/UserDirectories.h"
#include "storage/SqlitePreferencesStore.h"

namespace quorvilander {
namespace {

// Sets (or, for nullptr, unsets) an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : name_(name)
    {
        // The old value is copied into previous_ before setenv runs, because setenv may overwrite
        // the storage that getenv returned.
        if (const char* old = std::getenv(name))
            previous_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Restores the value seen at construction, or removes the variable if there was none, so one
    // case's settings never reach the next.
    ~ScopedVariable() { previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

struct DirectoryCase {
    const char* name;
    const char* xdgValue;
    const char* expectedConfig;
    const char* expectedState;
};

class UserDirectories : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(UserDirectories, FollowTheXdgRules)
{
    const auto& c = GetParam();
    ScopedVariable home("HOME", "/home/reader");
    ScopedVariable config("XDG_CONFIG_HOME", c.xdgValue);
    ScopedVariable state("XDG_STATE_HOME", c.xdgValue);
    EXPECT_EQ(userConfigDirectory(), c.expectedConfig);
    EXPECT_EQ(userStateDirectory(), c.expectedState);
    EXPECT_EQ(standardPreferencesPath(), std::filesystem::path(c.expectedConfig) / "quorvilander/preferences.sqlite3");
    EXPECT_EQ(LocalEventLog::standardPath(), std::filesystem::path(c.expectedState) / "quorvilander/events.jsonl");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDirectories,
    ::testing::Values(DirectoryCase{"Set", "/data/xdg", "/data/xdg", "/data/xdg"},
                      DirectoryCase{"Unset", nullptr, "/home/reader/.config", "/home/reader/.local/state"},
                      DirectoryCase{"Empty", "", "/home/reader/.config", "/home/reader/.local/state"},
                      DirectoryCase{"RelativeIsIgnored", "xdg", "/home/reader/.config", "/home/reader/.local/state"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvilander
