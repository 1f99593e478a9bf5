#pragma once

#include <string_view>

namespace quorvilander {

// Diagnostics: plain lines without level or time stamp, never shown to the user.
class Console {
public:
    virtual ~Console() = default;
    virtual void printLine(std::string_view line) = 0;
};

// Writes one line to the process console (standard output by default). Safe from any thread.
void consolePrint(std::string_view line);

// Replaces the process console; nullptr restores standard output. The caller keeps ownership and
// must keep the object alive until it is replaced again.
void setConsole(Console* console);

}  // namespace quorvilander
