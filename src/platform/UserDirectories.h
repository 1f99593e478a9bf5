#pragma once

#include <filesystem>

namespace quorvilander {

// The user's base directories as the XDG base directory rules give them: the variable when it
// holds an absolute path, else the usual place under the home directory. Nothing is created.
std::filesystem::path userConfigDirectory();  // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path userStateDirectory();   // $XDG_STATE_HOME or ~/.local/state

}  // namespace quorvilander
