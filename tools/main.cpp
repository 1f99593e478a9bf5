#include <glib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "tools/Commands.h"

namespace quorvilander::tool {

int fail(int status, const std::string& message)
{
    std::fprintf(stderr, "quorvilander-tool: %s\n", message.c_str());
    return status;
}

}  // namespace quorvilander::tool

namespace {

// Standard output carries the commands' results only; the app's console lines (the store's
// notes about a damaged or unusable file, for example) go to standard error.
class StandardErrorConsole final : public quorvilander::Console {
public:
    void printLine(std::string_view line) override { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); }
};

constexpr const char* usage =
    "usage: quorvilander-tool COMMAND ...\n"
    "  resolve TEXT\n"
    "  prefs list | get KEY | set KEY bool|int|float|string VALUE\n"
    "  history list | days [--locale LANG] [--timezone ZONE] | clear\n"
    "  faces [--near] IMAGE...\n"
    "  remote fetch [--url URL] | get KEY string|bool|int [DEFAULT]\n"
    "  analytics flush [--url URL]\n";

}  // namespace

int main(int argc, char** argv)
{
    using namespace quorvilander::tool;
    // The tool opens no window and needs no session bus. A library may still ask for the bus (the
    // proxy settings that libsoup reads through GSettings do); without a bus address GLib would
    // then start one with dbus-launch for the X display, and that daemon outlives the tool.
    // Without a display GLib never starts one; a bus that is already running is still used.
    g_unsetenv("DISPLAY");
    static StandardErrorConsole console;
    quorvilander::setConsole(&console);
    const std::map<std::string, int (*)(const std::vector<std::string>&)> commands{
        {"resolve", resolveCommand}, {"prefs", prefsCommand}, {"history", historyCommand},
        {"faces", facesCommand}, {"remote", remoteCommand},
        {"analytics", analyticsCommand}};
    if (argc < 2) {
        std::fputs(usage, stderr);
        return usageError;
    }
    auto command = commands.find(argv[1]);
    if (command == commands.end()) {
        std::fputs(usage, stderr);
        return usageError;
    }
    return command->second(std::vector<std::string>(argv + 2, argv + argc));
}
