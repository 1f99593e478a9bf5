/*
 * Exercises the bottom panels of a browser page on the BrowserPageUiTest harness: the text-size
 * slider panel, the face-tracking panel, the keys the page takes and the picture kept for the tabs
 * button. A panel's top constant is minus its shown height (-56 for text size, -225 for face
 * tracking) and 0 once it is hidden, and settle waits on that value. The fixture's store,
 * analytics recorder, font size and face recognizer are set or cleared before a page is shown or a
 * step is taken, and the tests then check widget geometry, stored keys and recorded events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "linux/ui/NamedImages.h"
#include "linux/ui/TextureImage.h"
#include "linux/ui/WidgetScreenshot.h"
#include "support/PageHarness.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using testing::LocalHttpServer;
using testing::RecordedEvent;
using testing::runFor;
using testing::colourCount;
using testing::runUntil;

// Longer than a panel's slide, for what might still happen after it.
constexpr auto afterAnimation = std::chrono::milliseconds(600);

class PagePanels : public testing::BrowserPageUiTest {
protected:
    // The panel's place inside the page (the area between the header bar and the bottom bar).
    graphene_rect_t panelBounds(const Page& page, BottomPanel panel) const
    {
        // Bounds are taken relative to the panel's parent, the same frame that pageHeight
        // measures.
        graphene_rect_t bounds;
        GtkWidget* widget = page.view->panelWidget(panel);
        EXPECT_TRUE(gtk_widget_compute_bounds(widget, gtk_widget_get_parent(widget), &bounds));
        return bounds;
    }
    // Runs the main loop until the panel's top edge has come to rest at the constant.
    bool settle(const Page& page, BottomPanel panel, double constant)
    {
        // Waits up to ten seconds and returns false if the constant never reaches the value.
        return runUntil([&] { return page.view->panelTopConstant(panel) == constant; }, std::chrono::seconds(10));
    }
    // Measured on the parent of the font-options panel, so both panels are compared against the
    // same page height.
    int pageHeight(const Page& page) const { return gtk_widget_get_height(gtk_widget_get_parent(page.view->panelWidget(BottomPanel::fontOptions))); }
    // One action opens whichever panel applies: with face tracking enabled the same tap brings up
    // the face-tracking panel.
    void tapPanelButton(const Page& page) { g_action_group_activate_action(page.view->actions(), "font-options", nullptr); }
    std::string buttonImage(const Page& page) const { return linux_host::namedImageShown(page.view->fontOptionsButtonImage()); }

    // Colours in the picture of the page's web view container as it is drawn now.
    bool waitForPagePaint(const Page& page) { return testing::waitForDrawnText(page.view->webViewContainer()); }

    // The sample span's rendered width in CSS pixels, read through JavaScript; std::stod throws if
    // the result is not a number.
    double spanWidth(const Page& page)
    {
        return std::stod(testing::evaluate(page.webView, "document.getElementById('sample').getBoundingClientRect().width"));
    }
};

TEST_F(PagePanels, TheTextSizePanelSlidesUpToItsHeightAndAwayAgain)
{
    auto page = showFirstPage();
    // Clears the events from showing the page, so only the panel's show and hide events are left.
    analytics->clear();

    tapPanelButton(page);
    ASSERT_TRUE(settle(page, BottomPanel::fontOptions, -56));

    GtkWidget* panel = page.view->panelWidget(BottomPanel::fontOptions);
    ASSERT_TRUE(gtk_widget_get_visible(panel));
    auto bounds = panelBounds(page, BottomPanel::fontOptions);
    EXPECT_EQ(bounds.size.height, 56);
    // Bottom-aligned: in a page 600 high, the panel's top would be at 544.
    EXPECT_EQ(bounds.origin.y, pageHeight(page) - 56);
    EXPECT_EQ(bounds.size.width, phoneWidth);
    EXPECT_EQ(page.view->panelTopConstant(BottomPanel::fontOptions), -56);

    tapPanelButton(page);
    ASSERT_TRUE(runUntil([&] { return !gtk_widget_get_visible(panel); }));

    EXPECT_EQ(page.view->panelTopConstant(BottomPanel::fontOptions), 0);
    EXPECT_THAT(eventNames(), ElementsAre("show_font_options_slider", "hide_font_options_slider"));
}

TEST_F(PagePanels, APanelShownAgainWhileItSlidesAwayStaysShown)
{
    auto page = showFirstPage();
    tapPanelButton(page);
    ASSERT_TRUE(settle(page, BottomPanel::fontOptions, -56));

    // The second tap starts the slide away, and the third, sent before that slide ends, brings the
    // panel back.
    tapPanelButton(page);
    tapPanelButton(page);
    ASSERT_TRUE(settle(page, BottomPanel::fontOptions, -56));
    // Waits past the slide, so a late hide would have taken effect before visibility is checked.
    runFor(afterAnimation);

    EXPECT_TRUE(gtk_widget_get_visible(page.view->panelWidget(BottomPanel::fontOptions)));
    EXPECT_EQ(panelBounds(page, BottomPanel::fontOptions).origin.y, pageHeight(page) - 56);
}

TEST_F(PagePanels, TheFaceTrackingPanelRisesTo225WithOnlyItsTopCornersRounded)
{
    store.setBool("ENABLE_FACIAL_TRACKING", true);
    auto page = showFirstPage();
    // The stored choice (the default: large text when far) is shown.
    EXPECT_TRUE(gtk_toggle_button_get_active(page.view->faceTrackingPanel().segment(1)));

    tapPanelButton(page);
    ASSERT_TRUE(settle(page, BottomPanel::faceTracking, -225));

    auto bounds = panelBounds(page, BottomPanel::faceTracking);
    EXPECT_EQ(bounds.size.height, 225);
    EXPECT_EQ(bounds.origin.y, pageHeight(page) - 225);

    auto texture = linux_host::renderWidget(page.view->panelWidget(BottomPanel::faceTracking));
    ASSERT_TRUE(texture);
    const int width = gdk_texture_get_width(texture.get());
    const int height = gdk_texture_get_height(texture.get());
    // Four bytes for each pixel, rows width * 4 bytes long; the lambda reads the fourth byte of
    // each pixel as alpha, so (8, 8) is at index (8 * width + 8) * 4 + 3.
    std::vector<guchar> pixels(static_cast<std::size_t>(width) * height * 4);
    gdk_texture_download(texture.get(), pixels.data(), static_cast<gsize>(width) * 4);
    auto alpha = [&](int x, int y) { return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; };
    // A square corner would be opaque; the rounded one leaves at most a trace of anti-aliasing.
    EXPECT_LT(alpha(0, 0), 16);
    EXPECT_LT(alpha(width - 1, 0), 16);
    // Eight pixels inside the top-left corner is already fully opaque, and both bottom corners are
    // square, so only the top two are rounded.
    EXPECT_EQ(alpha(8, 8), 255);
    EXPECT_EQ(alpha(0, height - 1), 255);
    EXPECT_EQ(alpha(width - 1, height - 1), 255);

    // The first segment stores big text when near and the second clears it; each toggle writes the
    // key at once.
    gtk_toggle_button_set_active(page.view->faceTrackingPanel().segment(0), TRUE);
    EXPECT_TRUE(store.boolForKey("BIG_FONT_NEAR_KEY"));
    gtk_toggle_button_set_active(page.view->faceTrackingPanel().segment(1), TRUE);
    EXPECT_FALSE(store.boolForKey("BIG_FONT_NEAR_KEY"));
}

TEST_F(PagePanels, TheSliderSnapsToWholeStepsAndSetsTheTextSize)
{
    auto page = showFirstPage();
    tapPanelButton(page);
    // Cleared after the panel opens, so the only event left is the one from the slider.
    analytics->clear();
    GtkRange* slider = page.view->fontOptionsPanel().slider();

    gtk_range_set_value(slider, 3.4);

    // 3.4 snaps down to the whole step 3, and the text size and event follow the snapped value,
    // not 3.4.
    EXPECT_EQ(gtk_range_get_value(slider), 3);
    EXPECT_EQ(fontSize.currentFontOffset(), 3);
    EXPECT_THAT(analytics->events(), ElementsAre(RecordedEvent{"slider_font_value_selected", AnalyticsParameters{{"value", std::int64_t{3}}}}));
    // The slider runs from -8 to 15.
    EXPECT_EQ(gtk_adjustment_get_lower(gtk_range_get_adjustment(slider)), -8);
    EXPECT_EQ(gtk_adjustment_get_upper(gtk_range_get_adjustment(slider)), 15);
}

TEST_F(PagePanels, ARecognizedValueOf15MakesTextOneAndThreeQuarterTimesAsWideOnAPhone)
{
    LocalHttpServer server;
    server.page("/sample", "Sample", "<p><span id=\"sample\" style=\"white-space: nowrap\">Readable words</span></p>");
    store.setBool("ENABLE_FACIAL_TRACKING", true);
    auto page = showFirstPage();
    page.controller->loadAddress(server.url("/sample"));
    ASSERT_TRUE(waitForLoads(page));
    const double atZero = spanWidth(page);
    // Rules out an unrendered span, whose ratio would mean nothing.
    ASSERT_GT(atZero, 50);

    // 15 is the top of the slider's range, here given as a recognised value.
    page.controller->gotValue(15);

    // Waits for a clear growth first, then checks the ratio to within 0.03 of 1.75.
    ASSERT_TRUE(runUntil([&] { return spanWidth(page) > atZero * 1.5; }));
    EXPECT_NEAR(spanWidth(page) / atZero, 1.75, 0.03);
    EXPECT_THAT(analytics->events(), ::testing::Contains(RecordedEvent{"face_recognition_font_value_selected",
                                                                       AnalyticsParameters{{"value", std::int64_t{15}}}}));
}

TEST_F(PagePanels, TheButtonShowsWhetherAFaceIsSeen)
{
    store.setBool("ENABLE_FACIAL_TRACKING", true);
    auto page = showFirstPage();
    EXPECT_EQ(buttonImage(page), "faceRecognitionOFF");

    // One face seen turns the button's image on, and an empty list turns it off again.
    recognizer.handleFeatures({FaceRect{400, 500}});
    EXPECT_EQ(buttonImage(page), "faceRecognitionON");
    recognizer.handleFeatures({});
    EXPECT_EQ(buttonImage(page), "faceRecognitionOFF");

    store.setBool("ENABLE_FACIAL_TRACKING", false);
    // The setting is read again when the page reappears, so the button goes back to the plain
    // text-size image.
    page.controller->viewWillDisappear();
    page.controller->viewWillAppear();
    EXPECT_EQ(buttonImage(page), "fontSettings");
}

TEST_F(PagePanels, KeysEditTheAddressCloseWhatIsOpenAndStepTheTextSize)
{
    auto page = showFirstPage();
    GtkEditable* field = GTK_EDITABLE(page.view->urlTextField());
    // The address is twenty characters long.
    gtk_editable_set_text(field, "https://example.org/");
    analytics->clear();

    ASSERT_TRUE(press(page, "F6"));
    int start = 0, end = 0;
    EXPECT_TRUE(gtk_editable_get_selection_bounds(field, &start, &end));
    // F6 selects the whole address: 20 characters from start to end.
    EXPECT_EQ(end - start, 20);
    EXPECT_TRUE(page.controller->isEditingAddress());
    // While the address is being edited, the locked screen view covers the page.
    EXPECT_TRUE(gtk_widget_get_visible(page.view->lockedScreenView()));

    EXPECT_TRUE(press(page, "Escape"));
    EXPECT_FALSE(page.controller->isEditingAddress());
    EXPECT_TRUE(runUntil([&] { return !gtk_widget_get_visible(page.view->lockedScreenView()); }));
    // Nothing left to close: the key goes on to the web page.
    EXPECT_FALSE(press(page, "Escape"));

    EXPECT_TRUE(press(page, "<Control>l"));
    EXPECT_TRUE(page.controller->isEditingAddress());
    // Only leaves editing; whether the key was taken is not checked here.
    press(page, "Escape");

    // Each step moves the offset by one: two steps up give 2, one down gives 1, and Ctrl+0 resets
    // it to 0.
    EXPECT_TRUE(press(page, "<Control>plus"));
    EXPECT_TRUE(press(page, "<Control>plus"));
    EXPECT_EQ(fontSize.currentFontOffset(), 2);
    EXPECT_TRUE(press(page, "<Control>minus"));
    EXPECT_EQ(fontSize.currentFontOffset(), 1);
    EXPECT_TRUE(press(page, "<Control>0"));
    EXPECT_EQ(fontSize.currentFontOffset(), 0);
    // F5 reloads, which is recorded as the last event.
    EXPECT_TRUE(press(page, "F5"));
    // Back is off on the first page, so the key is not taken.
    EXPECT_FALSE(press(page, "<Alt>Left"));

    // Every step of the text size by key records the new value, just as the slider does.
    auto value = [](std::int64_t v) { return AnalyticsParameters{{"value", v}}; };
    EXPECT_THAT(analytics->events(), ElementsAre(RecordedEvent{"slider_font_value_selected", value(1)},
                                                 RecordedEvent{"slider_font_value_selected", value(2)},
                                                 RecordedEvent{"slider_font_value_selected", value(1)},
                                                 RecordedEvent{"slider_font_value_selected", value(0)},
                                                 RecordedEvent{"reload_tpaped", std::nullopt}));
}

TEST_F(PagePanels, TheTabsButtonKeepsAPictureOfThePage)
{
    auto page = showFirstPage();
    ASSERT_TRUE(waitForPagePaint(page));

    // Right after a paint, and while the page waits to be drawn again (a redraw pending drops
    // what GTK kept of the last paint).
    for (bool redrawPending : {false, true}) {
        SCOPED_TRACE(redrawPending ? "redraw pending" : "just painted");
        if (redrawPending)
            gtk_widget_queue_draw(page.view->webViewContainer());
        // Cleared first, so the texture checked below is the one tabsTapped has just made.
        page.controller->cachedSnapshot = nullptr;
        page.controller->tabsTapped();

        auto* texture = linux_host::TextureImage::textureOf(page.controller->cachedSnapshot.get());
        ASSERT_NE(texture, nullptr);
        // The picture has the size of the web view container, neither the window nor the whole
        // page.
        EXPECT_EQ(gdk_texture_get_width(texture), gtk_widget_get_width(page.view->webViewContainer()));
        EXPECT_EQ(gdk_texture_get_height(texture), gtk_widget_get_height(page.view->webViewContainer()));
        // The start page's text is in the picture: far more than one colour.
        EXPECT_GT(colourCount(texture), 16u);
    }
}

TEST_F(PagePanels, ScreenshotsOfThePageAndItsPanelsOnAPhone)
{
    auto page = showFirstPage();
    ASSERT_TRUE(waitForPagePaint(page));
    GtkWidget* content = GTK_WIDGET(window());
    // saveScreenshot returns the saved path, and an empty one when nothing was saved.
    EXPECT_FALSE(testing::saveScreenshot(content, "page").empty());

    tapPanelButton(page);
    ASSERT_TRUE(settle(page, BottomPanel::fontOptions, -56));
    runFor(afterAnimation);
    EXPECT_FALSE(testing::saveScreenshot(content, "page-text-size-panel").empty());
    tapPanelButton(page);
    // Waits until the text-size panel is hidden before face tracking is switched on and the other
    // panel is opened.
    ASSERT_TRUE(settle(page, BottomPanel::fontOptions, 0));

    store.setBool("ENABLE_FACIAL_TRACKING", true);
    page.controller->viewWillDisappear();
    // The page picks up the face-tracking setting when it appears again, so the next tap opens the
    // face-tracking panel.
    page.controller->viewWillAppear();
    tapPanelButton(page);
    ASSERT_TRUE(settle(page, BottomPanel::faceTracking, -225));
    runFor(afterAnimation);
    EXPECT_FALSE(testing::saveScreenshot(content, "page-face-tracking-panel").empty());

    tapPanelButton(page);
    ASSERT_TRUE(settle(page, BottomPanel::faceTracking, 0));
    // Starts editing the address through the page's action rather than a key.
    g_action_group_activate_action(page.view->actions(), "focus-address", nullptr);
    runFor(afterAnimation);
    EXPECT_FALSE(testing::saveScreenshot(content, "page-editing-address").empty());
}

TEST_F(PagePanels, OnAWideWindowThePanelStaysAReadableWidthInTheMiddle)
{
    auto page = showFirstPage();
    // A desktop-sized content area, far wider than a phone.
    ASSERT_TRUE(testing::resizeWindowContent(window(), 1024, 700));
    tapPanelButton(page);
    ASSERT_TRUE(settle(page, BottomPanel::fontOptions, -56));

    const auto bounds = panelBounds(page, BottomPanel::fontOptions);
    const int pageWidth = gtk_widget_get_width(gtk_widget_get_parent(page.view->panelWidget(BottomPanel::fontOptions)));
    EXPECT_EQ(bounds.size.width, linux_host::GtkWebContentView::maximumPanelWidth);
    // Centred: in a page 1024 wide, a panel 600 wide would start at x 212.
    EXPECT_EQ(bounds.origin.x, (pageWidth - bounds.size.width) / 2);
    ASSERT_TRUE(waitForPagePaint(page));
    runFor(afterAnimation);
    EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(window()), "page-desktop-text-size-panel").empty());
}

}  // namespace
}  // namespace quorvilander
