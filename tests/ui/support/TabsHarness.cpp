/*
 * Runs the tabs fixture. SetUp serves three pages of one colour each, starts the app at phone size
 * and installs the recording analytics client. The helpers then load pages, open the switcher and
 * read its cards. A page counts as drawn when the centre pixel of its snapshot has the expected
 * colour, which tintAtCentre decides. openThreeColouredTabs uses load, openSwitcher and the bar's
 * right button to reach three tabs. Every wait runs the main loop through runUntil, so the app
 * keeps working while the test waits. KeyboardTabsUiTest adds window focus after the base setup.
 */
#include "support/TabsHarness.h"

#include <chrono>
#include <tuple>

#include "analytics/QuorvilanderAnalytics.h"
#include "linux/screens/GtkWebsiteCollectionViewCell.h"
#include "linux/services/GObjectPtr.h"
#include "linux/ui/ScreenWidget.h"
#include "linux/ui/TextureImage.h"
#include "storage/SettingsManager.h"
#include "support/KeyboardInput.h"
#include "ui/MainNavigationController.h"

namespace quorvilander::testing {

using linux_host::ScreenWidget;
using namespace std::chrono_literals;

Tint tintAtCentre(GdkPaintable* paintable)
{
    if (!paintable)
        return Tint::other;
    // A card's picture may be replaced by a better one; what it draws now is its current image.
    auto current = linux_host::GObjectPtr<GdkPaintable>::adopt(gdk_paintable_get_current_image(paintable));
    // Anything but a texture, such as a paintable that draws without one, counts as other.
    if (!current || !GDK_IS_TEXTURE(current.get()))
        return Tint::other;
    GdkTexture* texture = GDK_TEXTURE(current.get());
    const int width = gdk_texture_get_width(texture);
    const int height = gdk_texture_get_height(texture);
    // Four bytes per pixel with rows packed tightly, which the stride of width * 4 passed below
    // matches; for a 360 by 720 picture the centre pixel read next starts at byte (360 * 360 +
    // 180) * 4.
    std::vector<guchar> pixels(static_cast<std::size_t>(width) * height * 4);
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
    // Cairo's ARGB32: blue, green, red, alpha in memory.
    const guchar* pixel = &pixels[(static_cast<std::size_t>(height / 2) * width + width / 2) * 4];
    const int blue = pixel[0], green = pixel[1], red = pixel[2];
    // A colour needs its own channel above 150 and both others below 80. The red page's #e01010
    // gives 224, 16, 16 and is red, while a mixed or pale pixel such as white text is other.
    if (red > 150 && green < 80 && blue < 80)
        return Tint::red;
    if (green > 150 && red < 80 && blue < 80)
        return Tint::green;
    if (blue > 150 && red < 80 && green < 80)
        return Tint::blue;
    return Tint::other;
}

void TabsUiTest::SetUp()
{
    requireDisplay();
    // The application is registered before present(), which shows the window.
    ASSERT_TRUE(g_application_register(G_APPLICATION(app.gtkApplication()), nullptr, nullptr));
    SettingsManager& settings = SettingsManager::shared();
    // The tutorial is marked as seen before the app presents its first screen.
    settings.userDefaults.setBool(settings.sawTutorialKey, true);
    // Each page's path, title and background colour; the colour fills the whole page, so the
    // centre of its snapshot tells the pages apart.
    const std::array<std::array<std::string, 3>, 3> pages{
        {{"/red", "Red", "#e01010"}, {"/green", "Green", "#10c020"}, {"/blue", "Blue", "#1020e0"}}};
    // The text sits above the middle, which shows the colour.
    for (const auto& [path, title, colour] : pages)
        server.page(path, title,
                    "<style>html,body{margin:0;height:100%;background:" + colour +
                        ";color:white;font-family:sans-serif}h1{margin:0;padding:25vh 20px 8px}"
                        "p{margin:0 20px;font-size:18px}</style><h1>" + title +
                        "</h1><p>A page in one colour, so that its card shows which it is.</p>");
    app.present(std::nullopt);
    // Waits for the window's first allocation before correcting its size.
    ASSERT_TRUE(runUntil([&] { return app.window() && gtk_widget_get_width(GTK_WIDGET(app.window())) > 0; }));
    ASSERT_TRUE(resizeWindowContent(app.window(), phoneWidth, phoneHeight));
    // Installed only after startup and the resize, so the recorded events are those of the test
    // itself.
    QuorvilanderAnalytics::setClient(analytics);
    // Fails when the root controller is not a page.
    ASSERT_TRUE(rootPage());
    ASSERT_TRUE(waitForStartPage(rootPage()));
}

void TabsUiTest::TearDown()
{
    // Clears the client set in SetUp, so that nothing records into this fixture's analytics after
    // the test.
    QuorvilanderAnalytics::setClient(nullptr);
}

std::shared_ptr<WebContentViewController> TabsUiTest::rootPage()
{
    // Null when the root controller is not a WebContentViewController.
    return std::dynamic_pointer_cast<WebContentViewController>(host().rootViewController());
}

WebKitWebView* TabsUiTest::webViewOf(const std::shared_ptr<WebContentViewController>& page)
{
    GtkWidget* widget = ScreenWidget::widgetFor(page);
    // Null when the page has no widget; otherwise the first web view found depth first below its
    // widget.
    return widget ? WEBKIT_WEB_VIEW(findDescendant(widget, WEBKIT_TYPE_WEB_VIEW)) : nullptr;
}

bool TabsUiTest::waitForStartPage(const std::shared_ptr<WebContentViewController>& page)
{
    // The start page is recognised by its title alone, within runUntil's default 20 seconds.
    return runUntil([&] { return page->currentTitle == "Quorvilander"; });
}

void TabsUiTest::load(const std::shared_ptr<WebContentViewController>& page, const std::string& path,
                      const std::string& title, Tint tint)
{
    // Connected before the load starts, so a load that finishes at once is still counted.
    LoadWatcher loads(webViewOf(page));
    page->loadAddress(server.url(path));
    ASSERT_TRUE(loads.waitForFinished());
    // The title is waited for separately from the load event.
    ASSERT_TRUE(runUntil([&] { return page->currentTitle == title; }));
    // The engine draws a moment after the load has finished.
    ASSERT_TRUE(waitUntilDrawnIn(page, tint));
}

bool TabsUiTest::waitUntilDrawnIn(const std::shared_ptr<WebContentViewController>& page, Tint tint)
{
    return runUntil([&] {
        // Takes a new snapshot on each pass, since the cached one keeps what was drawn when it was
        // last taken.
        page->takeSnapshot();
        return tintAtCentre(GDK_PAINTABLE(linux_host::TextureImage::textureOf(page->cachedSnapshot.get()))) == tint;
    });
}

void TabsUiTest::openThreeColouredTabs()
{
    load(rootPage(), "/red", "Red", Tint::red);
    // Red loads in the starting tab; green and blue each get a new tab.
    const std::array<std::tuple<const char*, const char*, Tint>, 2> next{
        {{"/green", "Green", Tint::green}, {"/blue", "Blue", Tint::blue}}};
    for (const auto& [path, title, tint] : next) {
        ASSERT_TRUE(openSwitcher());
        // The bar's right button adds a tab; the switcher is then dismissed and the new tab
        // becomes the root.
        click(bar()->rightButton());
        ASSERT_TRUE(runUntil([&] { return host().presentedViewControllers().empty() && rootPage()->isNewTab; }));
        ASSERT_TRUE(waitForStartPage(rootPage()));
        load(rootPage(), path, title, tint);
    }
    // The starting tab plus the two that were added.
    ASSERT_EQ(tabs().size(), 3u);
}

std::shared_ptr<NavigationTabsViewController> TabsUiTest::openSwitcher()
{
    // Activates the same action as the page's tabs button, on the page's own widget.
    gtk_widget_activate_action(ScreenWidget::widgetFor(rootPage()), "page.tabs", nullptr);
    return waitForSwitcher();
}

std::shared_ptr<NavigationTabsViewController> TabsUiTest::waitForSwitcher()
{
    // If nothing is presented within 5 seconds, no switcher came.
    if (!runUntil([&] { return !host().presentedViewControllers().empty(); }, 5s))
        return nullptr;
    // Gives the slide-up animation time to finish.
    runFor(400ms);
    // The top presented controller must be a navigation container whose top controller is the
    // switcher; otherwise this returns null.
    auto container = std::dynamic_pointer_cast<MainNavigationController>(host().presentedViewControllers().back());
    return container ? std::dynamic_pointer_cast<NavigationTabsViewController>(container->topViewController()) : nullptr;
}

linux_host::GtkNavigationTabsView& TabsUiTest::gridOf(const std::shared_ptr<NavigationTabsViewController>& switcher)
{
    // Throws std::bad_cast when the collection view is another kind of view.
    return dynamic_cast<linux_host::GtkNavigationTabsView&>(*switcher->collectionView());
}

linux_host::GtkNavigationContainerView* TabsUiTest::bar()
{
    // Needs a presented controller and reads the one on top.
    return linux_host::GtkNavigationContainerView::fromWidget(
        ScreenWidget::widgetFor(host().presentedViewControllers().back()));
}

std::vector<std::string> TabsUiTest::cardTitles(linux_host::GtkNavigationTabsView& grid)
{
    std::vector<std::string> titles;
    // Returns the titles in the grid's row order, as each card's label shows them.
    for (std::size_t row = 0; row < grid.itemCount(); ++row)
        titles.emplace_back(gtk_label_get_text(GTK_LABEL(grid.cellAt(row)->titleWidget())));
    return titles;
}

bool TabsUiTest::waitForRootTransition()
{
    // Gives the transition at most 5 seconds.
    return runUntil([&] { return !host().rootTransition().running; }, 5s);
}

void KeyboardTabsUiTest::SetUp()
{
    TabsUiTest::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so its fatal failure is checked here
    // before going on.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(focusWindow(app.window()));
    // Waits up to 5 seconds for the window to become active after the focus request.
    ASSERT_TRUE(runUntil([&] { return gtk_window_is_active(app.window()); }, 5s));
}

void TabsUiTest::click(GtkWidget* button)
{
    // Emits the signal directly, so the button's handlers run at once with no pointer event made.
    g_signal_emit_by_name(button, "clicked");
}

}  // namespace quorvilander::testing
