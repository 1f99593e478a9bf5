#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browser/FontOptionsView.h"
#include "browser/FontSizeManager.h"
#include "browser/LowestVisibleStep.h"
#include "linux/webkit/TextSizeAdjustment.h"
#include "linux/webkit/WebKitView.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/Fakes.h"
#include "support/UiTest.h"

namespace quorvilander {
namespace {

using linux_host::WebKitView;

// A line of text at a fixed pixel size, and a box whose size is not text.
const std::string probeHtml =
    "<span id=\"probe\" style=\"font: 20px 'DejaVu Sans'; white-space: nowrap\">The quick brown fox jumps over the "
    "lazy dog</span><div id=\"box\" style=\"width: 100px; height: 10px\"></div>";

std::string scriptSetting(const std::string& value)
{
    return "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= " + value;
}

// Every zoom level the web view takes, in order.
class ZoomRecorder {
public:
    explicit ZoomRecorder(WebKitWebView* view) : view_(view)
    {
        handler_ = g_signal_connect(view, "notify::zoom-level", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
            static_cast<ZoomRecorder*>(data)->levels.push_back(webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(object)));
        }), this);
    }
    ~ZoomRecorder() { g_signal_handler_disconnect(view_, handler_); }
    std::vector<double> levels;

private:
    WebKitWebView* view_;
    gulong handler_;
};

class TextSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::requireDisplay();
        view = std::make_shared<WebKitView>();
        window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_default_size(window, 800, 500);
        gtk_window_set_child(window, GTK_WIDGET(view->webView()));
        gtk_window_present(window);
        manager.setWebView(view);
    }
    void TearDown() override
    {
        if (window)
            gtk_window_destroy(window);
    }

    WebKitWebView* webView() const { return view->webView(); }

    void load(const std::string& uri)
    {
        testing::LoadWatcher loads(webView());
        webkit_web_view_load_uri(webView(), uri.c_str());
        ASSERT_TRUE(loads.waitForFinished()) << uri;
    }

    void loadProbe(const std::string& path = "/probe")
    {
        server.page(path, "Probe", probeHtml);
        load(server.url(path));
    }

    bool waitForZoom(double level)
    {
        return testing::runUntil([&] { return webkit_web_view_get_zoom_level(webView()) == level; });
    }

    double widthOf(const std::string& id)
    {
        const auto text = testing::evaluate(webView(), "document.getElementById('" + id + "').getBoundingClientRect().width");
        return text.empty() ? -1 : std::stod(text);
    }

    // Sends every script still queued for the page through it and back.
    void roundTrip() { testing::evaluate(webView(), "0"); }

    testing::RecordingConsole console;
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    FontSizeManager manager{settings, DeviceIdiom::phone};
    std::shared_ptr<WebKitView> view;
    testing::LocalHttpServer server;
    GtkWindow* window = nullptr;
};

TEST_F(TextSize, TextGrowsByTheFactorAndOnlyTheText)
{
    loadProbe();
    const double textAt100 = widthOf("probe");
    ASSERT_GT(textAt100, 100);
    testing::runFor(std::chrono::milliseconds(500));
    testing::saveScreenshot(GTK_WIDGET(window), "text-size-100");

    manager.setCurrentFontOffset(10);  // 150 % on a phone
    ASSERT_TRUE(waitForZoom(1.5));
    EXPECT_NEAR(widthOf("probe"), 1.5 * textAt100, 1.0);
    EXPECT_EQ(widthOf("box"), 100) << "only text may grow";
    testing::runFor(std::chrono::milliseconds(500));  // let the engine paint before the picture
    testing::saveScreenshot(GTK_WIDGET(window), "text-size-150");

    manager.setCurrentFontOffset(0);
    ASSERT_TRUE(waitForZoom(1.0));
    EXPECT_NEAR(widthOf("probe"), textAt100, 1.0);
}

TEST_F(TextSize, WorksOnADataAddressToo)
{
    load("data:text/html;charset=utf-8," + std::string(g_uri_escape_string(probeHtml.c_str(), nullptr, FALSE)));
    const double textAt100 = widthOf("probe");
    manager.setCurrentFontOffset(-4);  // 80 %
    ASSERT_TRUE(waitForZoom(0.8));
    EXPECT_NEAR(widthOf("probe"), 0.8 * textAt100, 1.0);
}

TEST_F(TextSize, ANewPageStartsAt100Percent)
{
    loadProbe("/first");
    const double textAt100 = widthOf("probe");
    manager.setCurrentFontOffset(10);
    ASSERT_TRUE(waitForZoom(1.5));

    loadProbe("/second");
    EXPECT_EQ(webkit_web_view_get_zoom_level(webView()), 1.0);
    EXPECT_NEAR(widthOf("probe"), textAt100, 1.0);

    // The same address loaded again is a new document as well.
    manager.applyFontSize();
    ASSERT_TRUE(waitForZoom(1.5));
    load(server.url("/second"));
    EXPECT_EQ(webkit_web_view_get_zoom_level(webView()), 1.0);
}

TEST_F(TextSize, UnusableValuesAreIgnoredAndExtremeOnesClamped)
{
    loadProbe();
    ZoomRecorder zoom(webView());
    for (const char* value : {"'abc%'", "'120px'", "'auto'", "'NaN%'", "''", "'1000%'", "'-50%'", "250", "'130%'"})
        view->evaluateJavaScript(scriptSetting(value));
    ASSERT_TRUE(waitForZoom(1.3));
    EXPECT_EQ(zoom.levels, (std::vector<double>{linux_host::maximumTextZoom, linux_host::minimumTextZoom, 2.5, 1.3}));
}

TEST_F(TextSize, ThePagesOwnScriptsCannotChangeTheSizeNorStopTheApp)
{
    // The page tries every way it has: setting the style itself, posting to the app's channel,
    // and taking over the style property so that later assignments go nowhere.
    const std::string hostile = R"(<script>
        document.addEventListener('DOMContentLoaded', () => {
            document.body.style.webkitTextSizeAdjust = '250%';
            try { window.webkit.messageHandlers.textSizeAdjust.postMessage('250%'); } catch (e) {}
            const prototype = Object.getPrototypeOf(document.body.style);
            Object.defineProperty(prototype, 'webkitTextSizeAdjust', { configurable: true, set() {}, get() { return ''; } });
        });
        </script>)";
    server.page("/hostile", "Hostile", probeHtml + hostile);
    ZoomRecorder zoom(webView());
    load(server.url("/hostile"));
    roundTrip();
    EXPECT_TRUE(zoom.levels.empty()) << "the page changed the zoom to " << zoom.levels.front();
    EXPECT_EQ(testing::evaluate(webView(), "typeof (window.webkit && window.webkit.messageHandlers && "
                                           "window.webkit.messageHandlers.textSizeAdjust)"),
              "undefined");

    manager.setCurrentFontOffset(2);
    EXPECT_TRUE(waitForZoom(1.1));
}

TEST_F(TextSize, AssignmentsToOtherElementsLeaveTheSizeAlone)
{
    loadProbe();
    ZoomRecorder zoom(webView());
    view->evaluateJavaScript("document.getElementById('probe').style.webkitTextSizeAdjust = '200%'");
    view->evaluateJavaScript(scriptSetting("'110%'"));
    ASSERT_TRUE(waitForZoom(1.1));
    EXPECT_EQ(zoom.levels, std::vector<double>{1.1});
    EXPECT_EQ(testing::evaluate(webView(), "document.body.style.webkitTextSizeAdjust === undefined"), "true")
        << "the value belongs to the app's script world, not to the page";
}

// What each slider step does to small page text: a phone's steps are 5 % apart, a tablet's 7.5 %.
// WebKit draws zoomed text no smaller than its minimum logical font size, which WebKitGTK 2.50 does
// not let an application change (WebKitSettings' minimum-font-size is a different, hard minimum and
// is already 0): page text of 11 or 12 px stops shrinking at 9 px, so the lowest steps draw alike.
// Every step whose size lies above that floor must draw larger than the step below it, at the size
// the step stands for.
struct StepCase {
    DeviceIdiom idiom;
    int pixels;
    // The lowest step the slider offers on that text.
    int lowest;
};

// A page whose main text (most of its characters) is `pixels` px, under a larger heading and
// beside a hidden block of larger text that must not count.
std::string smallTextPage(int pixels)
{
    const std::string words = "The quick brown fox jumps over the lazy dog";
    return "<h1 style=\"font: 30px 'DejaVu Sans'\">Heading</h1>"
           "<div style=\"display: none; font-size: 40px\">" + words + " " + words + " " + words + " " + words + "</div>"
           "<p id=\"probe\" style=\"font: " + std::to_string(pixels) + "px 'DejaVu Sans'; white-space: nowrap; "
           "display: inline-block\">" + words + "</p>";
}

class EveryStep : public TextSize, public ::testing::WithParamInterface<StepCase> {};

TEST_P(EveryStep, DrawsItsSizeOrTheEnginesFloor)
{
    const std::string pixels = std::to_string(GetParam().pixels);
    server.page("/small", "Small", smallTextPage(GetParam().pixels));
    load(server.url("/small"));
    FontSizeManager idiomManager{settings, GetParam().idiom};
    idiomManager.setWebView(view);
    // The steps below the page's lowest draw at it; the manager has measured the page first.
    ASSERT_TRUE(testing::runUntil([&] { return idiomManager.lowestFontOffset() != FontOptionsView::minimumValue; }));
    double previousExpected = 0;
    double previousWidth = 0;
    for (int step = static_cast<int>(FontOptionsView::minimumValue); step <= static_cast<int>(FontOptionsView::maximumValue); ++step) {
        idiomManager.setCurrentFontOffset(step);
        ASSERT_TRUE(waitForZoom(idiomManager.currentFontSize() / 100)) << "step " << step;
        const double size = std::stod(testing::evaluate(webView(), "parseFloat(getComputedStyle(document.getElementById('probe')).fontSize)"));
        const double width = widthOf("probe");
        const double expected = std::max(GetParam().pixels * idiomManager.currentFontSize() / 100, engineMinimumZoomedTextSize);
        EXPECT_NEAR(size, expected, 0.5) << "step " << step;
        if (expected > previousExpected + 0.01 && step > FontOptionsView::minimumValue) {
            EXPECT_GT(width, previousWidth) << "step " << step << " is drawn like the step below it";
        }
        previousExpected = expected;
        previousWidth = width;
    }
}

// The slider offers no step that draws like another: the page's main text is measured at its own
// size whatever the zoom, each offered step draws the text larger than the one below it, and the
// steps left out draw exactly like the lowest one offered (nothing the user could see is lost).
TEST_P(EveryStep, TheOfferedStepsAllDrawDifferentSizes)
{
    server.page("/small", "Small", smallTextPage(GetParam().pixels));
    load(server.url("/small"));
    FontSizeManager idiomManager{settings, GetParam().idiom};
    // A zoom already set must not change what is measured.
    idiomManager.setCurrentFontOffset(FontOptionsView::minimumValue);
    idiomManager.setWebView(view);
    ASSERT_TRUE(testing::runUntil([&] { return idiomManager.lowestFontOffset() != FontOptionsView::minimumValue; }));
    EXPECT_EQ(idiomManager.lowestFontOffset(), GetParam().lowest);
    EXPECT_EQ(idiomManager.currentFontOffset(), FontOptionsView::minimumValue) << "the chosen step is kept";
    ASSERT_TRUE(waitForZoom(idiomManager.currentFontSize() / 100));
    const double lowestWidth = widthOf("probe");

    // What the steps left out would draw: a manager that has not measured the page.
    FontSizeManager unmeasured{settings, GetParam().idiom};
    for (int step = static_cast<int>(FontOptionsView::minimumValue); step < GetParam().lowest; ++step) {
        unmeasured.setCurrentFontOffset(step);
        view->evaluateJavaScript(unmeasured.fontSizeScript());
        ASSERT_TRUE(waitForZoom(unmeasured.currentFontSize() / 100)) << "step " << step;
        EXPECT_NEAR(widthOf("probe"), lowestWidth, 0.01) << "step " << step << " draws differently from the lowest";
    }

    double previousWidth = lowestWidth;
    for (int step = GetParam().lowest + 1; step <= 0; ++step) {
        idiomManager.setCurrentFontOffset(step);
        ASSERT_TRUE(waitForZoom(idiomManager.currentFontSize() / 100)) << "step " << step;
        const double width = widthOf("probe");
        EXPECT_GT(width, previousWidth + 0.5) << "step " << step << " is drawn like the step below it";
        previousWidth = width;
    }
}

INSTANTIATE_TEST_SUITE_P(SmallText, EveryStep,
                         ::testing::Values(StepCase{DeviceIdiom::phone, 11, -4}, StepCase{DeviceIdiom::phone, 12, -5},
                                           StepCase{DeviceIdiom::tablet, 11, -3}, StepCase{DeviceIdiom::tablet, 12, -4}),
                         [](const auto& info) {
                             return std::string(info.param.idiom == DeviceIdiom::phone ? "Phone" : "Tablet") +
                                    std::to_string(info.param.pixels) + "px";
                         });

}  // namespace
}  // namespace quorvilander
