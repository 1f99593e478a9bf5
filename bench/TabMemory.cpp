// Memory added by each open tab: the app runs in this process on a store of its own, opens the
// start page, then opens N more tabs the way the tab switcher does (a new page made the window's
// root with a 0.2 s fade), each showing the start page. After each tab has loaded and settled, the
// proportional set size (PSS) and the resident set size (RSS) of this process and every process
// it started (WebKit's web, network and helper processes) are summed from /proc.
//
//   bench-TabMemory [TABS]      (default 10; needs a display: run it under xvfb-run)
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/NavigationManager.h"
#include "app/Storyboard.h"
#include "app/Window.h"
#include "browser/WebContentViewController.h"
#include "linux/QuorvilanderApplication.h"
#include "storage/SettingsManager.h"

namespace {

using namespace quorvilander;

// Pumps the default GLib main context one non-blocking iteration at a time, sleeping 2 ms between,
// until the condition holds, and returns false once the deadline passes first. The condition is
// checked before any iteration, so one that already holds returns true at once.
bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

// Keeps the main loop running for the whole duration so timers, fades and page work can proceed;
// the extra second on the timeout makes the time check, not the deadline, end the wait.
void settle(std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    runUntil([&] { return std::chrono::steady_clock::now() >= until; }, duration + std::chrono::seconds(1));
}

// This process and all its descendants.
std::vector<pid_t> processTree()
{
    // Maps each parent id to the ids of its children, filled from every numeric entry in /proc.
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Skips entries such as "self" or "meminfo" that are not process ids.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The fields after the command name in parentheses: state, then the parent's id.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // rfind finds the last ')', so a command name that itself holds ')' cannot shift the
        // fields; close + 2 steps over the ')' and the space after it.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        children[parent].push_back(static_cast<pid_t>(std::stol(name)));
    }
    // A breadth-first walk from this process: the vector grows while it is walked, so indices are
    // used rather than iterators, which push_back would invalidate.
    std::vector<pid_t> tree{getpid()};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (pid_t child : children[tree[i]])
            tree.push_back(child);
    return tree;
}

// Totals in KiB as smaps_rollup gives them; processes counts only those whose Rss line was read.
struct Memory {
    long pssKiB = 0;
    long rssKiB = 0;
    int processes = 0;
};

// A process that has exited or whose rollup cannot be read gives an empty stream, adds nothing and
// is not counted.
Memory measure()
{
    Memory total;
    for (pid_t pid : processTree()) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        long value = 0;
        std::string unit;
        bool counted = false;
        // Reads one token at a time. Only the exact keys "Rss:" and "Pss:" take a value and its
        // unit, so "Pss_Anon:" and the like, and the header line, are skipped to the end of their
        // line.
        while (rollup >> key) {
            if (key == "Rss:" && rollup >> value >> unit) {
                total.rssKiB += value;
                counted = true;
            } else if (key == "Pss:" && rollup >> value >> unit) {
                total.pssKiB += value;
            } else {
                rollup.ignore(1 << 20, '\n');
            }
        }
        total.processes += counted;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    // At least one tab; an argument that is not a number gives atoi 0 and so 1.
    const int tabs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    char pattern[] = "/tmp/quorvilander-tab-memory-XXXXXX";
    const std::filesystem::path scratch = mkdtemp(pattern);
    // Each XDG folder gets its own subfolder of the scratch folder, so the app's store, state,
    // cache and data start empty.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const auto folder = scratch / variable;
        std::filesystem::create_directories(folder);
        setenv(variable, folder.c_str(), 1);
    }
    // The last argument 0 keeps any value already set.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    // Written to the scratch store before the app is made.
    SettingsManager::shared().userDefaults.setBool("SAW_TUTORIAL", true);

    int status = 0;
    {
        // The block ends the app's lifetime before the scratch folder is removed.
        linux_host::QuorvilanderApplication app(linux_host::QuorvilanderApplication::Instance::separate);
        g_application_register(G_APPLICATION(app.gtkApplication()), nullptr, nullptr);
        app.present(std::nullopt);
        // Reads app.webView() on each call, so the same check serves every new tab.
        auto loaded = [&] { return app.webView() && !webkit_web_view_is_loading(app.webView()) && webkit_web_view_get_uri(app.webView()); };
        if (!runUntil(loaded, std::chrono::seconds(30))) {
            std::fprintf(stderr, "the start page did not load\n");
            return 1;
        }
        settle(std::chrono::seconds(2));
        const Memory first = measure();
        std::printf("tabs  processes  PSS MiB  RSS MiB\n");
        std::printf("%4zu  %9d  %7.1f  %7.1f\n", NavigationManager::shared().currentTabs.size(), first.processes,
                    first.pssKiB / 1024.0, first.rssKiB / 1024.0);
        Memory last = first;
        // Each pass makes a fresh page and makes it the window's root with a 0.2 s linear fade.
        for (int i = 1; i <= tabs; ++i) {
            auto page = instantiateFromStoryboard<WebContentViewController>();
            if (!page || !Window::current()) {
                std::fprintf(stderr, "no page could be made\n");
                status = 1;
                break;
            }
            Window::current()->changeRootViewController(page, TransitionOptions(0.2, TransitionOptions::Direction::fade,
                                                                               TransitionOptions::Curve::linear, std::nullopt));
            if (!runUntil(loaded, std::chrono::seconds(30))) {
                // i + 1 because the start page is the first tab.
                std::fprintf(stderr, "tab %d did not load\n", i + 1);
                status = 1;
                break;
            }
            settle(std::chrono::seconds(2));
            // Kept after every tab, so after a break it holds the last tab that loaded.
            last = measure();
            std::printf("%4zu  %9d  %7.1f  %7.1f\n", NavigationManager::shared().currentTabs.size(), last.processes,
                        last.pssKiB / 1024.0, last.rssKiB / 1024.0);
        }
        std::map<std::string, int> names;
        for (pid_t pid : processTree()) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            if (std::getline(comm, name))
                ++names[name];
        }
        std::printf("processes:");
        for (const auto& [name, count] : names)
            std::printf(" %s x%d", name.c_str(), count);
        std::printf("\n");
        // The per-tab figure divides by the tab count less one: 300 MiB at 1 tab and 500 MiB at 11
        // tabs give 20 MiB per tab.
        const std::size_t open = NavigationManager::shared().currentTabs.size();
        if (open > 1)
            std::printf("added per tab (tabs 1 to %zu): PSS %.1f MiB, RSS %.1f MiB\n", open,
                        (last.pssKiB - first.pssKiB) / 1024.0 / (open - 1), (last.rssKiB - first.rssKiB) / 1024.0 / (open - 1));
    }
    // An error_code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}
