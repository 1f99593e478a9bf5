// The cost of the text size: building and handing over the script on every load progress change,
// and the delay from handing the script to WebKitGTK until the text zoom is set.
// Needs a display (xvfb-run -a bin/bench-TextSizeBench).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/FontSizeManager.h"
#include "linux/webkit/WebKitView.h"
#include "platform/Console.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"

namespace {

using quorvilander::DeviceIdiom;
using quorvilander::FontSizeManager;
using quorvilander::linux_host::WebKitView;

class SilentConsole final : public quorvilander::Console {
public:
    void printLine(std::string_view) override {}
};

class DiscardingWebView final : public quorvilander::WebView {
public:
    void evaluateJavaScript(const std::string& script) override { benchmark::DoNotOptimize(script.data()); }
};

bool iterateUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

// One offset change as the slider makes it: console line, size, script, hand-over.
void OffsetChangeWithoutEngine(benchmark::State& state)
{
    SilentConsole console;
    quorvilander::setConsole(&console);
    quorvilander::InMemoryPreferencesStore store;
    quorvilander::SettingsManager settings(store);
    FontSizeManager manager(settings, DeviceIdiom::tablet);
    auto view = std::make_shared<DiscardingWebView>();
    manager.setWebView(view);
    int offset = 0;
    for (auto _ : state)
        manager.setCurrentFontOffset(offset++ % 24 - 8);
    quorvilander::setConsole(nullptr);
}
BENCHMARK(OffsetChangeWithoutEngine);

// From evaluateJavaScript to the zoom level being set on the web view, on a loaded page.
void ScriptToTextZoom(benchmark::State& state)
{
    auto view = std::make_shared<WebKitView>();
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 800, 600);
    gtk_window_set_child(window, GTK_WIDGET(view->webView()));
    gtk_window_present(window);

    bool loaded = false;
    gulong handler = g_signal_connect(view->webView(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
        if (event == WEBKIT_LOAD_FINISHED)
            *static_cast<bool*>(done) = true;
    }), &loaded);
    std::string page = "<!DOCTYPE html><html><body>";
    for (int paragraph = 0; paragraph < 50; ++paragraph)
        page += "<p>The quick brown fox jumps over the lazy dog, again and again, to fill a page of text.</p>";
    page += "</body></html>";
    webkit_web_view_load_html(view->webView(), page.c_str(), "http://127.0.0.1/");
    if (!iterateUntil([&] { return loaded; })) {
        state.SkipWithError("the page did not load");
        return;
    }

    const std::string script = "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '";
    bool large = false;
    std::vector<double> delays;
    for (auto _ : state) {
        large = !large;
        const double target = large ? 1.5 : 1.0;
        const auto start = std::chrono::steady_clock::now();
        view->evaluateJavaScript(script + (large ? "150.0" : "100.0") + "%'");
        if (!iterateUntil([&] { return webkit_web_view_get_zoom_level(view->webView()) == target; })) {
            state.SkipWithError("the zoom was never set");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        delays.push_back(seconds * 1000);
        // Let the engine lay out and paint the new size before the next change, so that each
        // measurement starts from an idle page as a slider step does.
        const auto idleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        iterateUntil([&] { return std::chrono::steady_clock::now() >= idleUntil; });
    }
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        state.counters["median_ms"] = delays[delays.size() / 2];
        state.counters["p90_ms"] = delays[delays.size() * 9 / 10];
        state.counters["min_ms"] = delays.front();
    }
    g_signal_handler_disconnect(view->webView(), handler);
    gtk_window_destroy(window);
}
BENCHMARK(ScriptToTextZoom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check()) {
        std::fputs("bench-TextSizeBench needs a display: run it under xvfb-run\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
