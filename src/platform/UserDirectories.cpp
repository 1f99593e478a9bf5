#include "platform/UserDirectories.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace quorvilander {
namespace {

std::filesystem::path homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // No HOME (a service or a stripped environment): the password database knows.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::filesystem::path baseDirectory(const char* variable, const char* fallbackUnderHome)
{
    // A relative value is invalid under the XDG rules and is ignored.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    return homeDirectory() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path userConfigDirectory() { return baseDirectory("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path userStateDirectory() { return baseDirectory("XDG_STATE_HOME", ".local/state"); }

}  // namespace quorvilander
