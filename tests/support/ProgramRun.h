#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvilander::testing {

struct ProgramResult {
    // The exit status, or -1 when the program did not exit normally (or could not be started).
    int status = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs a program to its end with the test's environment, changed by `environment`: a value sets
// the variable, nothing removes it. Standard input is empty.
ProgramResult runProgram(const std::string& path, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment = {});

}  // namespace quorvilander::testing
