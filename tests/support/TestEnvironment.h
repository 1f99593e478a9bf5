#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quorvilander::testing {

// A fresh directory under the system temp dir, removed with its contents when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and XDG_DATA_HOME into a temp dir for the
// life of the object and restores them afterwards.
class IsolatedXdg {
public:
    IsolatedXdg();
    ~IsolatedXdg();
    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path configHome() const { return dir_.path() / "config"; }
    std::filesystem::path stateHome() const { return dir_.path() / "state"; }

private:
    TempDir dir_;
    std::map<std::string, std::optional<std::string>> previous_;
};

// The project's test data folder (tests/data).
std::filesystem::path testDataPath(const std::string& name);

}  // namespace quorvilander::testing
