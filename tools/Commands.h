#pragma once

#include <string>
#include <vector>

namespace quorvilander::tool {

// Each command gets the words after its name. Output is plain text on standard output, one item a
// line; errors go to standard error. Exit status: 0 done, 1 failure, 2 usage error.
inline constexpr int success = 0;
inline constexpr int failure = 1;
inline constexpr int usageError = 2;

int resolveCommand(const std::vector<std::string>& arguments);
int prefsCommand(const std::vector<std::string>& arguments);
int historyCommand(const std::vector<std::string>& arguments);
int facesCommand(const std::vector<std::string>& arguments);
int remoteCommand(const std::vector<std::string>& arguments);
int analyticsCommand(const std::vector<std::string>& arguments);

// Prints "quorvilander-tool: <message>" on standard error and returns the status.
int fail(int status, const std::string& message);

}  // namespace quorvilander::tool
