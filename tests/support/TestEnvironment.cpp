/*
 * Provides the scratch directories and environment isolation used by the tests. TempDir creates a
 * unique directory with mkdtemp and deletes it recursively when destroyed. IsolatedXdg owns a
 * TempDir, points the four XDG base variables at subfolders of it, and saves the old values to
 * restore later. testDataPath resolves a name against a root taken from the environment or from a
 * build-time fallback.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace quorvilander::testing {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvilander-test-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temp dir");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Errors go into an error_code rather than being thrown, since a throwing destructor would
    // terminate the program.
    std::error_code ignored;
    // Read-only folders made by a test must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

IsolatedXdg::IsolatedXdg()
{
    const std::pair<const char*, const char*> variables[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_DATA_HOME", "data"}};
    for (auto [variable, folder] : variables) {
        const char* old = std::getenv(variable);
        // An unset variable is saved as nullopt, so the destructor unsets it rather than setting
        // it empty.
        previous_[variable] = old ? std::optional<std::string>(old) : std::nullopt;
        auto path = dir_.path() / folder;
        std::filesystem::create_directories(path);
        setenv(variable, path.c_str(), 1);
    }
}

IsolatedXdg::~IsolatedXdg()
{
    for (auto& [variable, value] : previous_) {
        if (value)
            setenv(variable.c_str(), value->c_str(), 1);
        else
            unsetenv(variable.c_str());
    }
}

std::filesystem::path testDataPath(const std::string& name)
{
    const char* root = std::getenv("QUORVILANDER_TESTDATA");
    std::filesystem::path base = root ? root : TESTDATA_FALLBACK;
    return base / name;
}

}  // namespace quorvilander::testing
