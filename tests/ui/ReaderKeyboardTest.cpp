// Reader view driven by real keys and clicks on the X display: the article alone, its text sized by
// the slider's steps, nothing of a hostile article run, and the page back as it was on leaving.
// Keys go to the window on top, so this program runs on its own (its name marks it for that).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <adwaita.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "linux/screens/GtkSettingsView.h"
#include "linux/screens/GtkWebContentView.h"
#include "linux/webkit/ReaderView.h"
#include "screens/SettingsViewController.h"
#include "storage/SettingsManager.h"
#include "support/KeyboardInput.h"
#include "support/TabsHarness.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;
using linux_host::ReaderFont;
using linux_host::ReaderView;
using ::testing::HasSubstr;
using ::testing::Not;

std::string fixture(const std::string& name)
{
    std::ifstream file(testing::testDataPath("reader/" + name));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The paragraphs of the article in the cluttered fixture begin with these.
const std::vector<std::string> articleOpenings = {
    "The harbour town woke", "For years the council", "This spring the work", "Not everyone welcomed",
    "The council answered",  "By midsummer the first", "The remaining sections", "In the meantime the ferry",
};
const std::vector<std::string> clutter = {"MENU-CLUTTER", "SIDEBAR-CLUTTER", "ADVERT-CLUTTER", "COOKIE-CLUTTER",
                                          "COMMENT-CLUTTER"};

class Reader : public testing::KeyboardTabsUiTest {
protected:
    void SetUp() override
    {
        KeyboardTabsUiTest::SetUp();
        if (HasFatalFailure())
            return;
        server.route("/article", {200, "text/html; charset=utf-8", fixture("cluttered-article.html"), {}});
        server.route("/links", {200, "text/html; charset=utf-8", fixture("list-of-links.html"), {}});
        std::string hostile = fixture("hostile-article.html");
        const std::string base = "http://127.0.0.1:" + std::to_string(testing::closedLocalPort()) + "/elsewhere/";
        hostile.replace(hostile.find("BASE_ADDRESS"), std::string("BASE_ADDRESS").size(), base);
        hostile.replace(hostile.find("NEXT_ADDRESS"), std::string("NEXT_ADDRESS").size(), server.url("/next-page"));
        server.route("/hostile", {200, "text/html; charset=utf-8", hostile, {}});
        server.page("/next-page", "Next", "<p>The next page.</p>");
    }

    GtkWidget* window() { return GTK_WIDGET(app.window()); }
    linux_host::GtkWebContentView& viewOf(const std::shared_ptr<WebContentViewController>& page)
    {
        return *dynamic_cast<linux_host::GtkWebContentView*>(page->view());
    }
    ReaderView& readerOf(const std::shared_ptr<WebContentViewController>& page) { return *viewOf(page).readerView(); }

    // Loads the served page and waits until the reader knows whether it is an article.
    void open(const std::shared_ptr<WebContentViewController>& page, const std::string& path, const std::string& title)
    {
        testing::LoadWatcher loads(webViewOf(page));
        page->loadAddress(server.url(path));
        // A page of many megabytes takes its time on a busy machine.
        ASSERT_TRUE(loads.waitForFinished(1, 60s));
        ASSERT_TRUE(testing::runUntil([&] { return page->currentTitle == title; }));
        // The check follows the end of the load; one round trip through the page runs after it.
        testing::evaluate(webViewOf(page), "0");
        testing::runFor(200ms);
    }

    // Ctrl+Alt+R, then waits for the reader's document to be loaded and shown.
    void enterByKeys(const std::shared_ptr<WebContentViewController>& page)
    {
        ASSERT_TRUE(testing::typeKeys(window(), "<Control><Alt>r"));
        ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).state() == ReaderView::State::reader; }, 20s));
        WebKitWebView* reader = readerOf(page).readerWebView();
        ASSERT_TRUE(reader);
        ASSERT_TRUE(testing::runUntil([&] {
            return !webkit_web_view_is_loading(reader) &&
                   readerScript(page, "document.querySelector('.reader-content') !== null") == "true";
        }, 20s));
    }

    // Runs a script in the reader's document, in a world of the test's own (the document's scripts
    // are off), and returns its answer as text.
    std::string readerScript(const std::shared_ptr<WebContentViewController>& page, const std::string& script)
    {
        return testing::evaluate(readerOf(page).readerWebView(), script, "reader-test");
    }

    double readerFontSize(const std::shared_ptr<WebContentViewController>& page)
    {
        const auto text = readerScript(page, "parseFloat(getComputedStyle(document.querySelector('.reader-content p')).fontSize)");
        return text.empty() ? -1 : std::stod(text);
    }

    // The widget of the page's own web view and of the reader's are shown in turn.
    bool pageShown(const std::shared_ptr<WebContentViewController>& page)
    {
        GtkWidget* reader = GTK_WIDGET(readerOf(page).readerWebView());
        return gtk_widget_get_visible(GTK_WIDGET(webViewOf(page))) && (!reader || !gtk_widget_get_visible(reader));
    }
};

TEST_F(Reader, ShowsTheArticleAloneAndLeavesToThePageAsItWas)
{
    auto page = rootPage();
    open(page, "/article", "A new sea wall for the harbour town");
    auto& view = viewOf(page);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_sensitive(view.readerButton()); }, 5s));
    EXPECT_EQ(gtk_widget_get_tooltip_text(view.readerButton()), std::string("Reader view (Ctrl+Alt+R)"));

    // The reader of the page scrolled part of the way down.
    WebKitWebView* pageView = webViewOf(page);
    testing::evaluate(pageView, "window.scrollTo(0, 600)");
    const std::string scrolled = testing::evaluate(pageView, "window.scrollY");
    ASSERT_NE(scrolled, "0");
    const auto requestsBefore = server.requests().size();

    enterByKeys(page);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(pageShown(page));
    const std::string text = readerScript(page, "document.body.textContent");
    for (const auto& opening : articleOpenings)
        EXPECT_THAT(text, HasSubstr(opening));
    for (const auto& piece : clutter)
        EXPECT_THAT(text, Not(HasSubstr(piece)));
    EXPECT_EQ(readerScript(page, "document.querySelector('.reader-title').textContent"), "A new sea wall for the harbour town");
    EXPECT_EQ(readerScript(page, "document.querySelector('.reader-byline').textContent"), "By Morgan Tidewell");
    EXPECT_EQ(readerScript(page, "document.querySelector('.reader-site').textContent"), "The Coastal Courier");
    EXPECT_EQ(readerScript(page, "document.querySelector('.reader-time').textContent"), "2 minutes read");

    // One column of about 60-75 characters: the longest line of a paragraph at the window's full width.
    testing::resizeWindowContent(app.window(), 1000, phoneHeight);
    testing::runFor(500ms);
    const std::string perLine = readerScript(page, R"JS((() => {
        const p = document.querySelectorAll('.reader-content p')[1];
        const range = document.createRange();
        const text = p.firstChild;
        let lines = new Map();
        for (let i = 0; i < text.length; ++i) {
            range.setStart(text, i); range.setEnd(text, i + 1);
            const top = Math.round(range.getBoundingClientRect().top);
            lines.set(top, (lines.get(top) || 0) + 1);
        }
        return Math.max(...lines.values());
    })())JS");
    ASSERT_FALSE(perLine.empty());
    EXPECT_GE(std::stoi(perLine), 55);
    EXPECT_LE(std::stoi(perLine), 80);
    testing::resizeWindowContent(app.window(), phoneWidth, phoneHeight);

    // The address field, the history and the last page keep the page's address.
    EXPECT_EQ(view.urlText(), server.url("/article"));
    EXPECT_EQ(page->contentWebView->url(), server.url("/article"));

    // The same keys leave: the page is shown at its scroll position, not loaded again.
    ASSERT_TRUE(testing::typeKeys(window(), "<Control><Alt>r"));
    ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).state() == ReaderView::State::page; }, 5s));
    EXPECT_TRUE(pageShown(page));
    EXPECT_EQ(testing::evaluate(pageView, "window.scrollY"), scrolled);
    EXPECT_EQ(server.requests().size(), requestsBefore) << "the page was loaded again";

    // Back leaves reader view too, and stays on the page.
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testing::typeKeys(window(), "<Alt>Left"));
    ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).state() == ReaderView::State::page; }, 5s));
    EXPECT_TRUE(pageShown(page));
    EXPECT_EQ(page->contentWebView->url(), server.url("/article"));
    EXPECT_EQ(testing::evaluate(pageView, "window.scrollY"), scrolled);
    EXPECT_EQ(server.requests().size(), requestsBefore);

    std::vector<std::string> recorded;
    for (const auto& object : SettingsManager::shared().historyObjects())
        recorded.push_back(object.url);
    EXPECT_THAT(recorded, ::testing::Each(Not(HasSubstr("reader"))));
    EXPECT_THAT(recorded, ::testing::Contains(server.url("/article")));
    for (const auto& address : recorded)
        EXPECT_TRUE(address == server.url("/article") || address.rfind("file://", 0) == 0) << address;
}

TEST_F(Reader, TextSizeStepsSizeTheArticleAsTheyDoThePageAndAreKept)
{
    auto page = rootPage();
    open(page, "/article", "A new sea wall for the harbour town");
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    WebKitWebView* pageView = webViewOf(page);
    const double base = readerFontSize(page);
    ASSERT_GT(base, 0);
    const double baseZoom = webkit_web_view_get_zoom_level(pageView);

    double previous = base;
    for (int step = 1; step <= 2; ++step) {
        ASSERT_TRUE(testing::typeKeys(window(), "<Control>plus"));
        ASSERT_TRUE(testing::runUntil([&] { return readerFontSize(page) > previous + 0.5; }, 5s)) << "step " << step;
        const double size = readerFontSize(page);
        // The same relative size as the page's text at this step.
        EXPECT_NEAR(size / base, webkit_web_view_get_zoom_level(pageView) / baseZoom, 0.02) << "step " << step;
        previous = size;
    }
    const double zoomInReader = webkit_web_view_get_zoom_level(pageView);

    // Out and in again: the step stays.
    ASSERT_TRUE(testing::typeKeys(window(), "<Control><Alt>r"));
    ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).state() == ReaderView::State::page; }, 5s));
    EXPECT_EQ(webkit_web_view_get_zoom_level(pageView), zoomInReader);
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    EXPECT_NEAR(readerFontSize(page), previous, 0.5);

    ASSERT_TRUE(testing::typeKeys(window(), "<Control>0"));
    ASSERT_TRUE(testing::runUntil([&] { return std::abs(readerFontSize(page) - base) < 0.5; }, 5s));
}

TEST_F(Reader, IsNotOfferedWhereThePageIsNoArticle)
{
    auto page = rootPage();
    open(page, "/links", "Links");
    auto& view = viewOf(page);
    EXPECT_FALSE(readerOf(page).isReadable());
    EXPECT_FALSE(gtk_widget_get_sensitive(view.readerButton()));
    EXPECT_THAT(gtk_widget_get_tooltip_text(view.readerButton()), HasSubstr("does not look like an article"));
    ASSERT_TRUE(testing::typeKeys(window(), "<Control><Alt>r"));
    testing::runFor(500ms);
    EXPECT_EQ(readerOf(page).state(), ReaderView::State::page);
    EXPECT_TRUE(pageShown(page));

    // An article after it is offered again.
    open(page, "/article", "A new sea wall for the harbour town");
    EXPECT_TRUE(testing::runUntil([&] { return gtk_widget_get_sensitive(view.readerButton()); }, 5s));
}

TEST_F(Reader, AHostileArticleRunsNothingAndItsPageCannotChangeIt)
{
    auto page = rootPage();
    open(page, "/hostile", "The hostile harbour article");
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    testing::runFor(1s);  // time for an image to fail and a handler to fire

    // The page replaced Node.prototype, JSON and Array.prototype in its own world: the article is
    // still the real one.
    const std::string text = readerScript(page, "document.querySelector('.reader-content').textContent");
    for (const auto& opening : {"The harbour town woke", "For years the council", "The remaining sections"})
        EXPECT_THAT(text, HasSubstr(opening));
    EXPECT_THAT(text, Not(HasSubstr("PAGE-FORGED")));
    EXPECT_THAT(text, Not(HasSubstr("page replaced")));

    // Nothing that could run is left, and nothing ran.
    const auto found = nlohmann::json::parse(readerScript(page, R"JS(JSON.stringify({
        scripts: document.querySelectorAll('script').length,
        svg: document.querySelectorAll('svg').length,
        frames: document.querySelectorAll('iframe, frame, object, embed').length,
        forms: document.querySelectorAll('form, input, button').length,
        base: document.querySelectorAll('base').length,
        handlers: [...document.querySelectorAll('*')].filter(e => [...e.attributes].some(a => a.name.startsWith('on'))).length,
        scriptLinks: [...document.querySelectorAll('[href], [src]')].filter(e =>
            /^\s*javascript:/i.test(e.getAttribute('href') || e.getAttribute('src') || '')).length,
        title: document.title,
        cookie: document.cookie,
        policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    }))JS"));
    for (const char* count : {"scripts", "svg", "frames", "forms", "base", "handlers", "scriptLinks"})
        EXPECT_EQ(found[count], 0) << count;
    EXPECT_EQ(found["title"], "The hostile harbour article");
    EXPECT_THAT(found["cookie"].get<std::string>(), Not(HasSubstr("ran=1")));
    EXPECT_THAT(found["policy"].get<std::string>(), HasSubstr("script-src 'none'"));
    EXPECT_THAT(testing::evaluate(webViewOf(page), "document.cookie"), Not(HasSubstr("ran=1")));

    // A link of the article opens in the tab and leaves reader view.
    const auto box = nlohmann::json::parse(readerScript(page, R"JS((() => {
        const link = [...document.querySelectorAll('.reader-content a')].find(a => a.textContent.includes('plain link'));
        link.scrollIntoView({block: 'center'});
        const r = link.getClientRects()[0];
        return JSON.stringify({x: r.left + r.width / 2, y: r.top + r.height / 2, href: link.href});
    })())JS"));
    EXPECT_EQ(box["href"], server.url("/next-page"));
    testing::runFor(300ms);
    testing::LoadWatcher loads(webViewOf(page));
    ASSERT_TRUE(testing::clickWidgetAt(GTK_WIDGET(readerOf(page).readerWebView()), box["x"].get<double>(), box["y"].get<double>()));
    ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).state() == ReaderView::State::page; }, 10s));
    EXPECT_TRUE(pageShown(page));
    ASSERT_TRUE(testing::runUntil([&] { return page->contentWebView->url() == server.url("/next-page"); }, 10s));
}

TEST_F(Reader, FollowsTheStyleAndTheChosenFont)
{
    auto page = rootPage();
    open(page, "/article", "A new sea wall for the harbour town");
    SettingsManager& settings = SettingsManager::shared();
    settings.userDefaults.setString(settings.readerFontKey, "serif");
    AdwStyleManager* style = adw_style_manager_get_default();
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    const std::string background = "getComputedStyle(document.documentElement).backgroundColor";
    const std::string family = "getComputedStyle(document.querySelector('.reader-content p')).fontFamily";
    EXPECT_EQ(readerScript(page, background), "rgb(255, 255, 255)");
    EXPECT_THAT(readerScript(page, family), HasSubstr("Serif"));
    // The engine draws a new view's first frame a moment after its load.
    testing::runFor(2s);
    testing::waitForPaint(window());
    testing::saveScreenshot(window(), "reader-light");

    // The dark style applies at once to the article shown.
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    ASSERT_TRUE(testing::runUntil([&] { return readerScript(page, background) == "rgb(36, 36, 36)"; }, 10s));
    testing::runFor(2s);
    testing::waitForPaint(window());
    testing::saveScreenshot(window(), "reader-dark");

    // The font chosen in the settings is taken the next time reader view opens.
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    ASSERT_TRUE(testing::typeKeys(window(), "<Control><Alt>r"));
    ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).state() == ReaderView::State::page; }, 5s));
    settings.userDefaults.setString(settings.readerFontKey, "opendyslexic");
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testing::runUntil([&] { return readerScript(page, background) == "rgb(255, 255, 255)"; }, 10s));
    EXPECT_THAT(readerScript(page, family), HasSubstr("OpenDyslexic"));
    testing::runFor(500ms);
    testing::saveScreenshot(window(), "reader-opendyslexic");
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_DEFAULT);
}

// The settings lie over the page: a font chosen there reaches the article under them at once, which
// stays in reader view at its place.
TEST_F(Reader, TakesAFontChosenInTheSettingsOverItAtOnce)
{
    auto page = rootPage();
    open(page, "/article", "A new sea wall for the harbour town");
    SettingsManager::shared().setReaderFont("sans");
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    const std::string family = "getComputedStyle(document.querySelector('.reader-content p')).fontFamily";
    EXPECT_THAT(readerScript(page, family), HasSubstr("Cantarell"));
    readerScript(page, "window.scrollTo(0, 300)");
    const std::string scrolled = readerScript(page, "window.scrollY");
    ASSERT_NE(scrolled, "0");

    ASSERT_TRUE(testing::typeKeys(window(), "<Control>comma"));
    ASSERT_TRUE(testing::runUntil([] { return SettingsViewController::presented() != nullptr; }, 5s));
    auto* settingsView = dynamic_cast<linux_host::GtkSettingsView*>(&SettingsViewController::presented()->view());
    ASSERT_TRUE(settingsView);
    ASSERT_TRUE(settingsView->readerFontRow());
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(settingsView->widget()); }, 5s));

    const struct {
        ReaderFont font;
        const char* family;
    } choices[] = {{ReaderFont::serif, "Serif"}, {ReaderFont::openDyslexic, "OpenDyslexic"}, {ReaderFont::sans, "Cantarell"}};
    for (const auto& choice : choices) {
        adw_combo_row_set_selected(settingsView->readerFontRow(), static_cast<guint>(choice.font));
        EXPECT_TRUE(testing::runUntil([&] { return readerScript(page, family).find(choice.family) != std::string::npos; }, 5s))
            << choice.family << ": " << readerScript(page, family);
        EXPECT_EQ(readerOf(page).state(), ReaderView::State::reader);
        EXPECT_EQ(readerScript(page, "window.scrollY"), scrolled) << choice.family;
    }

    // The settings go; the article is still there, in the font last chosen.
    ASSERT_TRUE(testing::typeKeys(window(), "Escape"));
    ASSERT_TRUE(testing::runUntil([] { return SettingsViewController::presented() == nullptr; }, 5s));
    EXPECT_EQ(readerOf(page).state(), ReaderView::State::reader);
    EXPECT_FALSE(pageShown(page));
    EXPECT_THAT(readerScript(page, family), HasSubstr("Cantarell"));
}

// Leaving drops the article from the reader's view, in the page's web process and without another
// one at any time, and coming back shows it again.
TEST_F(Reader, LeavingDropsTheArticleAndComingBackShowsItAgain)
{
    auto page = rootPage();
    open(page, "/article", "A new sea wall for the harbour town");
    // At most as many as now: a process the start page used may still be on its way out.
    const int processes = testing::webProcessesInTree();
    ASSERT_GT(processes, 0);
    const std::string article = "document.querySelector('.reader-content') !== null";
    for (int visit = 1; visit <= 2; ++visit) {
        enterByKeys(page);
        if (HasFatalFailure())
            return;
        EXPECT_THAT(readerScript(page, "document.body.textContent"), HasSubstr(articleOpenings[2])) << "visit " << visit;
        EXPECT_LE(testing::webProcessesInTree(), processes) << "visit " << visit;

        ASSERT_TRUE(testing::typeKeys(window(), "<Control><Alt>r"));
        ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).state() == ReaderView::State::page; }, 5s));
        EXPECT_TRUE(testing::runUntil([&] { return readerScript(page, article) == "false"; }, 5s)) << "visit " << visit;
        EXPECT_EQ(readerScript(page, "document.body ? document.body.textContent.trim() : ''"), "");
        EXPECT_TRUE(pageShown(page));
        EXPECT_LE(testing::webProcessesInTree(), processes) << "visit " << visit;
    }

    // Out and straight back in: the emptying of the article left does not reach the next one.
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testing::typeKeys(window(), "<Control><Alt>r"));
    ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).state() == ReaderView::State::page; }, 5s));
    enterByKeys(page);
    if (HasFatalFailure())
        return;
    testing::runFor(1s);
    EXPECT_EQ(readerScript(page, article), "true");
    EXPECT_LE(testing::webProcessesInTree(), processes);
    EXPECT_EQ(readerOf(page).documentsOnTheWay(), 0u) << "every article shown is in; none may be remembered as awaited";
}

// Pages too big to be made readable in reasonable time end in a message, and the page stays.
struct OversizedPage {
    const char* name;
    std::string (*body)();
};

class ReaderOfOversizedPage : public Reader, public ::testing::WithParamInterface<OversizedPage> {};

TEST_P(ReaderOfOversizedPage, EndsInAMessageAndKeepsThePage)
{
    server.route("/big", {200, "text/html; charset=utf-8", GetParam().body(), {}});
    auto page = rootPage();
    open(page, "/big", "Big");
    ASSERT_TRUE(testing::runUntil([&] { return readerOf(page).isReadable(); }, 20s));
    ASSERT_TRUE(testing::typeKeys(window(), "<Control><Alt>r"));
    // The message is a toast of the window.
    const std::string message = ReaderView::describe(linux_host::ReaderFailure::tooLarge);
    EXPECT_TRUE(testing::runUntil([&] { return testing::findWithText(window(), message) != nullptr; }, 20s));
    EXPECT_EQ(readerOf(page).state(), ReaderView::State::page);
    EXPECT_TRUE(pageShown(page));
    EXPECT_EQ(page->contentWebView->url(), server.url("/big"));
}

// An article's paragraph, long enough to count as article text.
const std::string bigParagraph = "<p>" + articleOpenings[0] +
                                 " to the sound of gulls long before the ferry sounded its horn across the grey water, "
                                 "and the fishermen mended their nets on the quay while the bakery filled the street.</p>\n";

INSTANTIATE_TEST_SUITE_P(
    Pages, ReaderOfOversizedPage,
    ::testing::Values(
        OversizedPage{"TwentyMegabytes", [] {
                          std::string html = "<!DOCTYPE html><title>Big</title><article>";
                          while (html.size() < 20 * 1024 * 1024)
                              html += bigParagraph;
                          return html + "</article>";
                      }},
        // Built by the page's script (the parser stops nesting at 512): a hundred chains of a
        // thousand nested elements each, from the inside out, so that each insertion costs the same.
        // (One chain 100,000 deep is more than the engine itself loads in reasonable time.)
        OversizedPage{"HundredThousandNestedElements", [] {
                          std::string html = "<!DOCTYPE html><title>Big</title><article>";
                          for (int i = 0; i < 8; ++i)
                              html += bigParagraph;
                          return html + "<div id=nest hidden></div></article><script>"
                                        "const holder = document.getElementById('nest');"
                                        "for (let chain = 0; chain < 100; ++chain) {"
                                        "  let nest = document.createElement('div');"
                                        "  for (let i = 1; i < 1000; ++i) {"
                                        "    const outer = document.createElement('div'); outer.appendChild(nest); nest = outer; }"
                                        "  holder.appendChild(nest); }"
                                        "</script>";
                      }}),
    [](const ::testing::TestParamInfo<OversizedPage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvilander
