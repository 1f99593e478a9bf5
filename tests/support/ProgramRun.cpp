/*
 * Starts a program with posix_spawn, waits for it to end, and collects its exit status and both
 * output streams for a test. The child gets the current process environment with the caller's
 * overrides applied, and its argument list begins with the path itself. Standard input reads from
 * /dev/null. Standard output and standard error go to files in a temporary directory, which are
 * read back after the wait and removed when the function returns.
 */
#include "support/ProgramRun.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

#include "support/TestEnvironment.h"

extern char** environ;

namespace quorvilander::testing {

namespace {

// Reads in binary mode so bytes pass through untranslated; a file that did not open reads as an
// empty string.
std::string readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment)
{
    std::vector<std::string> variables;
    // Keeps each inherited variable whose name is not an override key. The name is the text before
    // the first '=', so "A=b=c" is named "A"; an entry without '=' is compared whole.
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (!environment.contains(variable.substr(0, variable.find('='))))
            variables.push_back(variable);
    }
    // Only overrides holding a value are added, so an override of nullopt, filtered out above,
    // removes the variable.
    for (const auto& [name, value] : environment) {
        if (value)
            variables.push_back(name + "=" + *value);
    }
    // These pointers point into the strings held by variables and words, so those vectors must not
    // change before posix_spawn runs; both arrays end with nullptr as exec requires.
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Output goes to files, so neither stream can fill a pipe and stall the program.
    TempDir outputs;
    const auto outPath = outputs.path() / "stdout";
    const auto errPath = outputs.path() / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    ProgramResult result;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A program that could not be started keeps status -1 and empty outputs.
    if (spawned != 0)
        return result;
    int waitStatus = 0;
    // Retries the wait only while a signal interrupts it.
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal keeps status -1.
    if (WIFEXITED(waitStatus))
        result.status = WEXITSTATUS(waitStatus);
    result.standardOutput = readWhole(outPath);
    result.standardError = readWhole(errPath);
    return result;
}

}  // namespace quorvilander::testing
