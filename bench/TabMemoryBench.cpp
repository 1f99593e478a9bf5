// The memory each open tab adds: the real app in process opens new tabs (each a browser page with
// its own web view on the built-in start page, as Ctrl+T opens them) and the resident memory is
// compared before and after; and what closing tabs gives back: fifteen tabs open, fourteen closed
// as Ctrl+W closes them, the memory and the web processes measured before and after. Reported per tab for the app's own process (RSS) and for the app with
// every process it started, WebKit's web and network processes included (PSS, so that memory the
// processes share is counted once). Needs a display: run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/NavigationManager.h"
#include "browser/TabCommands.h"
#include "browser/WebContentViewController.h"
#include "linux/app/QuorvilanderApplication.h"
#include "linux/ui/GtkWindowHost.h"
#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {

using Clock = std::chrono::steady_clock;

bool runUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(30))
{
    const auto end = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

void runFor(std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

// A field of /proc/PID/smaps_rollup in KiB (Rss, Pss); 0 when the process is gone.
long smapsField(int pid, const std::string& field)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

// This process and all its descendants.
std::vector<int> processTree()
{
    std::map<int, int> parents;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // The parent follows the command name in parentheses and the state.
            const auto close = text.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(text.substr(close + 2));
            char state = 0;
            int parent = 0;
            rest >> state >> parent;
            parents[pid] = parent;
        }
        closedir(proc);
    }
    std::vector<int> tree{getpid()};
    for (std::size_t next = 0; next < tree.size(); ++next)
        for (const auto& [pid, parent] : parents)
            if (parent == tree[next])
                tree.push_back(pid);
    return tree;
}

struct Memory {
    long ownRssKiB = 0;
    long treePssKiB = 0;
    std::size_t processes = 0;
};

Memory measure()
{
    // Let the engine settle and hand freed memory back, so that the figure is what a tab holds.
    runFor(std::chrono::milliseconds(1500));
    malloc_trim(0);
    Memory memory;
    memory.ownRssKiB = smapsField(getpid(), "Rss");
    for (int pid : processTree()) {
        memory.treePssKiB += smapsField(pid, "Pss");
        ++memory.processes;
    }
    return memory;
}

// The app, started once for the whole program in a private set of user folders.
class RunningApp {
public:
    RunningApp()
    {
        char folder[] = "/tmp/quorvilander-bench-XXXXXX";
        root_ = mkdtemp(folder);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            setenv(name, (root_ + "/" + name).c_str(), 1);
        app_ = std::make_unique<linux_host::QuorvilanderApplication>(linux_host::QuorvilanderApplication::Instance::separate);
        g_application_register(G_APPLICATION(app_->gtkApplication()), nullptr, nullptr);
        SettingsManager& settings = SettingsManager::shared();
        settings.userDefaults.setBool(settings.sawTutorialKey, true);
        settings.userDefaults.setBool(settings.sendUsageDataKey, false);
        app_->present(std::nullopt);
        ready_ = waitForStartPage();
    }
    ~RunningApp()
    {
        app_.reset();
        std::filesystem::remove_all(root_);
    }

    bool ready() const { return ready_; }

    std::shared_ptr<WebContentViewController> rootPage() const
    {
        return std::dynamic_pointer_cast<WebContentViewController>(app_->windowHost()->rootViewController());
    }

    bool waitForStartPage() const
    {
        return runUntil([&] { return rootPage() && rootPage()->currentTitle == "Quorvilander"; });
    }

    bool openTab()
    {
        auto before = rootPage();
        openNewTab();
        return runUntil([&] { return rootPage() != before; }) && waitForStartPage();
    }

    bool closeTab()
    {
        auto before = rootPage();
        closeTabOnScreen();
        return runUntil([&] { return rootPage() != before; });
    }

private:
    std::string root_;
    std::unique_ptr<linux_host::QuorvilanderApplication> app_;
    bool ready_ = false;
};

RunningApp& runningApp()
{
    static RunningApp app;
    return app;
}

void BM_MemoryPerOpenTab(benchmark::State& state)
{
    RunningApp& app = runningApp();
    if (!gtk_init_check() || !app.ready()) {
        state.SkipWithError("no display, or the app did not show its start page");
        return;
    }
    const auto tabs = state.range(0);
    for (auto _ : state) {
        const Memory before = measure();
        const auto openBefore = NavigationManager::shared().currentTabs.size();
        for (std::int64_t tab = 0; tab < tabs; ++tab) {
            if (!app.openTab()) {
                state.SkipWithError("a new tab did not load its start page");
                return;
            }
        }
        const Memory after = measure();
        state.counters["open_tabs"] = static_cast<double>(NavigationManager::shared().currentTabs.size());
        state.counters["added_tabs"] = static_cast<double>(NavigationManager::shared().currentTabs.size() - openBefore);
        state.counters["app_rss_MiB_per_tab"] = (after.ownRssKiB - before.ownRssKiB) / 1024.0 / tabs;
        state.counters["all_pss_MiB_per_tab"] = (after.treePssKiB - before.treePssKiB) / 1024.0 / tabs;
        state.counters["processes"] = static_cast<double>(after.processes);
    }
}
// The web processes among the process tree (WebKit's network process and the sandbox not counted).
std::size_t webProcesses()
{
    std::size_t count = 0;
    for (int pid : processTree()) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("WebKitWebProces", 0) == 0)
            ++count;
    }
    return count;
}

void BM_FifteenTabsThenFourteenClosed(benchmark::State& state)
{
    RunningApp& app = runningApp();
    if (!gtk_init_check() || !app.ready()) {
        state.SkipWithError("no display, or the app did not show its start page");
        return;
    }
    constexpr std::size_t opened = 15;
    for (auto _ : state) {
        while (NavigationManager::shared().currentTabs.size() < opened) {
            if (!app.openTab()) {
                state.SkipWithError("a new tab did not load its start page");
                return;
            }
        }
        const Memory open = measure();
        const std::size_t openWebProcesses = webProcesses();
        std::vector<std::weak_ptr<WebContentViewController>> pages;
        for (const auto& tab : NavigationManager::shared().currentTabs)
            pages.push_back(tab.controller);
        while (NavigationManager::shared().currentTabs.size() > 1) {
            if (!app.closeTab()) {
                state.SkipWithError("closing a tab showed no other");
                return;
            }
        }
        const Memory closed = measure();
        std::size_t alive = 0;
        for (const auto& page : pages)
            alive += page.expired() ? 0 : 1;
        state.counters["pages_alive_after_closing_14"] = static_cast<double>(alive);
        state.counters["tree_pss_MiB_15_tabs"] = open.treePssKiB / 1024.0;
        state.counters["tree_pss_MiB_after_closing_14"] = closed.treePssKiB / 1024.0;
        state.counters["web_processes_15_tabs"] = static_cast<double>(openWebProcesses);
        state.counters["web_processes_after_closing_14"] = static_cast<double>(webProcesses());
    }
}
BENCHMARK(BM_FifteenTabsThenFourteenClosed)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The addresses of QUORVILANDER_BENCH_URLS (one a line; bench/tabs-side-by-side.sh serves them),
// one tab each, opened as Ctrl+T opens tabs and typed into the page, then left alone for the same
// time as the other browsers in that script. QUORVILANDER_BENCH_LIVE_TABS sets how many tabs stay
// live (20 keeps every tab loaded: the app without unloading). Counts the whole process tree's PSS.
void BM_ServedPagesInTabs(benchmark::State& state)
{
    const char* list = std::getenv("QUORVILANDER_BENCH_URLS");
    if (!list) {
        state.SkipWithError("QUORVILANDER_BENCH_URLS is not set (run bench/tabs-side-by-side.sh)");
        return;
    }
    RunningApp& app = runningApp();
    if (!gtk_init_check() || !app.ready()) {
        state.SkipWithError("no display, or the app did not show its start page");
        return;
    }
    if (const char* live = std::getenv("QUORVILANDER_BENCH_LIVE_TABS"))
        NavigationManager::shared().unloadRule.liveTabs = static_cast<std::size_t>(std::atoi(live));
    std::vector<std::string> urls;
    std::istringstream lines(list);
    for (std::string url; std::getline(lines, url);)
        if (!url.empty())
            urls.push_back(url);
    for (auto _ : state) {
        for (std::size_t index = 0; index < urls.size(); ++index) {
            if (index > 0 && !app.openTab()) {
                state.SkipWithError("a new tab did not load its start page");
                return;
            }
            auto page = app.rootPage();
            page->loadAddress(urls[index]);
            if (!runUntil([&] { return page->contentWebView->url() == urls[index] && page->currentTitle &&
                                       *page->currentTitle != "Quorvilander"; })) {
                state.SkipWithError("a served page did not load");
                return;
            }
        }
        const char* settle = std::getenv("QUORVILANDER_BENCH_SETTLE_SECONDS");
        runFor(std::chrono::seconds(settle ? std::atoi(settle) : 10));
        const Memory memory = measure();
        std::size_t loaded = 0;
        for (const auto& tab : NavigationManager::shared().currentTabs)
            loaded += tab.controller->contentWebView->isUnloaded() ? 0 : 1;
        state.counters["tabs"] = static_cast<double>(NavigationManager::shared().currentTabs.size());
        state.counters["loaded_tabs"] = static_cast<double>(loaded);
        state.counters["tree_pss_MiB"] = memory.treePssKiB / 1024.0;
        state.counters["web_processes"] = static_cast<double>(webProcesses());
        state.counters["processes"] = static_cast<double>(memory.processes);
    }
}
BENCHMARK(BM_ServedPagesInTabs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Each run adds its tabs to those of the runs before it.
BENCHMARK(BM_MemoryPerOpenTab)->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace quorvilander

BENCHMARK_MAIN();
