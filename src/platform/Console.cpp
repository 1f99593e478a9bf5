/*
 * Sends every consolePrint call to the Console held in an atomic pointer, which starts at, and on
 * null returns to, a built-in console writing to standard output.
 */
#include "platform/Console.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace quorvilander {
namespace {

class StandardOutputConsole final : public Console {
public:
    void printLine(std::string_view line) override
    {
        // The mutex keeps lines from different threads whole and unmixed, and the flush shows each
        // line at once.
        std::lock_guard lock(mutex_);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
};

StandardOutputConsole standardOutput;
std::atomic<Console*> current{&standardOutput};

}  // namespace

void consolePrint(std::string_view line)
{
    current.load()->printLine(line);
}

void setConsole(Console* console)
{
    current.store(console ? console : &standardOutput);
}

}  // namespace quorvilander
