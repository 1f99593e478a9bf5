/*
 * Drives a GtkWindowHost on a real display and checks root transitions, the layers shown behind
 * them, the window title, a presented navigation container, alerts and the renderer choice. The
 * WindowHost fixture gives each test a fresh registered application, a 360 by 640 host window and
 * a GLib main queue, and showWithRoot maps the window before a test acts. Tests then turn the main
 * loop with runUntil or runFor and read the host's state, the transition bin's frame and GTK
 * widgets directly. Free helpers build screens from widgets, test whether a paintable draws, and
 * read pixels back from saved screenshots.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <adwaita.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>

#include "linux/services/GLibMainQueue.h"
#include "linux/ui/GtkNavigationContainerView.h"
#include "linux/ui/GtkWindowHost.h"
#include "linux/ui/ScreenWidget.h"
#include "linux/ui/SoftwareRendering.h"
#include "linux/ui/TransitionBin.h"
#include "support/UiTest.h"
#include "ui/MainNavigationController.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;
using linux_host::GtkWindowHost;
using linux_host::GtkNavigationContainerView;
using Clock = std::chrono::steady_clock;
using Direction = TransitionOptions::Direction;
using Curve = TransitionOptions::Curve;

// Whether the image draws anything at the given size (an empty image draws nothing).
bool drawsSomething(GdkPaintable* image, int width, int height)
{
    // A null image counts as drawing nothing, so the outgoing image of a bin that has none can be
    // passed as it is.
    if (!image)
        return false;
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(image, snapshot, width, height);
    // Freeing the snapshot to a node gives null when nothing was appended, which is the test; the
    // node is dropped at once and only whether it was null is used.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (node)
        gsk_render_node_unref(node);
    return node != nullptr;
}

// A screen drawn by the given widget, with a title in its navigation item.
std::shared_ptr<ViewController> screenWith(GtkWidget* widget, const std::string& title = {})
{
    // The title goes into the navigation item, which a container's navigation bar shows, as the
    // presented-container test checks.
    auto screen = std::make_shared<ViewController>();
    screen->navigationItem().title = title;
    // Binding the widget to the controller is what lets widgetOf find it again from the screen.
    linux_host::ScreenWidget::attach(*screen, widget);
    return screen;
}

// A screen of a vertical box holding a label "<title> content" and a button with the given label,
// which findWithText can locate by that label.
std::shared_ptr<ViewController> screenWithButton(const std::string& label, const std::string& title = {})
{
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_top(box, 24);
    gtk_widget_set_margin_start(box, 24);
    gtk_box_append(GTK_BOX(box), gtk_label_new((title + " content").c_str()));
    gtk_box_append(GTK_BOX(box), gtk_button_new_with_label(label.c_str()));
    return screenWith(box, title);
}

GtkWidget* widgetOf(const std::shared_ptr<ViewController>& screen)
{
    return linux_host::ScreenWidget::widgetFor(screen);
}

bool isInside(GtkWidget* widget, GtkWidget* ancestor)
{
    // True for the widget itself as well as for its descendants, and false for a null widget such
    // as an unset focus.
    return widget && (widget == ancestor || gtk_widget_is_ancestor(widget, ancestor));
}

// The colour of one pixel of a PNG, as 0xRRGGBB.
unsigned pixelAt(const std::string& png, int x, int y)
{
    GdkTexture* texture = gdk_texture_new_from_filename(png.c_str(), nullptr);
    // An unreadable file yields 0xFFFFFFFF, whose top byte is set, so it never equals a 0xRRGGBB
    // colour.
    if (!texture)
        return 0xFFFFFFFF;
    const int width = gdk_texture_get_width(texture);
    // Four bytes per pixel with a stride of width × 4, so pixel (x, y) starts at byte (y × width +
    // x) × 4; e.g. (70, 4) in a 360-wide image starts at byte 6040.
    std::vector<guchar> pixels(static_cast<std::size_t>(width) * gdk_texture_get_height(texture) * 4);
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
    g_object_unref(texture);
    const guchar* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];  // B, G, R, A (premultiplied)
    // Red, green and blue are packed from bytes 2, 1 and 0 and alpha is dropped, so a translucent
    // pixel reads darker than its colour.
    return (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0];
}

// Each test gets its own application, host and main queue; TearDown undoes SetUp in the reverse
// order.
class WindowHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::requireDisplay();
        // The main queue is installed before the host exists, and TearDown removes it only after
        // the host is gone.
        setMainQueue(&queue);
        static int counter = 0;
        // The process id plus a per-process counter gives every test its own application id, e.g.
        // ending in P4242x3 for the third test in process 4242, so registrations do not collide
        // between tests or parallel runs.
        const std::string id = "org.quorvilander.WindowHostTest.P" + std::to_string(getpid()) + "x" + std::to_string(++counter);
        application = adw_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
        // The application must be registered before the host is built on it.
        ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
        host = std::make_unique<GtkWindowHost>(GTK_APPLICATION(application));
        gtk_window_set_default_size(host->gtkWindow(), 360, 640);
    }

    void TearDown() override
    {
        // The host is destroyed before the application it was created on is released.
        host.reset();
        g_object_unref(application);
        setMainQueue(nullptr);
    }

    // Shows the window with the root and waits until it is drawn.
    void showWithRoot(std::shared_ptr<ViewController> root)
    {
        host->setRootViewController(std::move(root));
        host->makeKeyAndVisible();
        // Mapped with a positive width means the root stage has been allocated; the extra 100 ms
        // lets the first frames paint before the test acts.
        ASSERT_TRUE(testing::runUntil([&] {
            return gtk_widget_get_mapped(host->rootStage()) && gtk_widget_get_width(host->rootStage()) > 0;
        }));
        testing::runFor(100ms);
    }

    GtkWidget* window() const { return GTK_WIDGET(host->gtkWindow()); }
    GtkWidget* focus() const { return gtk_window_get_focus(host->gtkWindow()); }

    linux_host::GLibMainQueue queue;
    AdwApplication* application = nullptr;
    std::unique_ptr<GtkWindowHost> host;
};

// One parameter set: the direction, curve and duration in seconds passed to TransitionOptions.
struct TransitionCase {
    Direction direction;
    Curve curve;
    double duration;
};

// Lets gtest print a case readably in failure messages instead of as raw bytes.
void PrintTo(const TransitionCase& c, std::ostream* out)
{
    *out << "direction " << int(c.direction) << ", curve " << int(c.curve) << ", " << c.duration << " s";
}

class RootTransition : public WindowHost, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(RootTransition, DrawsTheOldRootAsAnImageAndMovesBothThroughTheCurveOverTheDuration)
{
    const auto [direction, curve, duration] = GetParam();
    showWithRoot(screenWithButton("Old"));
    auto next = screenWithButton("New");

    // One record per frame clock tick: the host's transition state and the frame the bin applied
    // at that tick.
    struct Sample {
        GtkWindowHost::RootTransitionState state;
        TransitionFrame frame;
    };
    std::vector<Sample> samples;
    // The tick callback is a capture-less lambda turned into a function pointer, so its state
    // travels through this stack struct as user data and must outlive the callback.
    struct Probe {
        GtkWindowHost* host;
        std::vector<Sample>* samples;
    } probe{host.get(), &samples};
    // The tick runs on every frame of the root stage, before and after the transition too, so
    // samples outside it are filtered out below.
    const guint tick = gtk_widget_add_tick_callback(host->rootStage(), +[](GtkWidget* stage, GdkFrameClock*, gpointer data) -> gboolean {
        auto* probe = static_cast<Probe*>(data);
        probe->samples->push_back({probe->host->rootTransition(), linux_host::transitionBinGetFrame(stage)});
        return G_SOURCE_CONTINUE;
    }, &probe, nullptr);

    const auto start = Clock::now();
    // Right after the call the transition is running, the old root is a still image, the new
    // root's widget is already the bin's child, and the frame is that of progress 0.
    host->changeRootViewController(next, TransitionOptions(duration, direction, curve, std::nullopt));
    EXPECT_TRUE(host->rootTransition().running);
    EXPECT_TRUE(drawsSomething(linux_host::transitionBinGetOutgoing(host->rootStage()), gtk_widget_get_width(host->rootStage()),
                               gtk_widget_get_height(host->rootStage())))
        << "the old root is drawn as an image";
    EXPECT_EQ(linux_host::transitionBinGetChild(host->rootStage()), widgetOf(next));
    EXPECT_EQ(linux_host::transitionBinGetFrame(host->rootStage()), transitionFrame(direction, 0.0));

    // Up to 5 s for the transition to end; elapsed must then fall between 90% of the duration and
    // the duration plus one second, e.g. 0.36 s to 1.4 s for the 0.4 s case.
    ASSERT_TRUE(testing::runUntil([&] { return !host->rootTransition().running; }, 5s));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    gtk_widget_remove_tick_callback(host->rootStage(), tick);

    EXPECT_GE(elapsed, duration * 0.9);
    EXPECT_LT(elapsed, duration + 1.0);
    // Once finished, the image is released and the frame returns to the default one.
    EXPECT_EQ(linux_host::transitionBinGetOutgoing(host->rootStage()), nullptr);
    EXPECT_EQ(linux_host::transitionBinGetFrame(host->rootStage()), TransitionFrame{});

    int between = 0;
    bool curved = false;
    double lastTime = -1;
    for (const auto& sample : samples) {
        // Only ticks strictly inside the run are checked, since a tick may land on time 0 or 1
        // exactly or after the end.
        if (!sample.state.running || sample.state.time <= 0 || sample.state.time >= 1)
            continue;
        ++between;
        EXPECT_EQ(sample.state.direction, direction);
        EXPECT_EQ(sample.state.curve, curve);
        EXPECT_DOUBLE_EQ(sample.state.duration, duration);
        // Time must grow strictly from tick to tick; lastTime starts at -1 so the first sample
        // passes.
        EXPECT_GT(sample.state.time, lastTime);
        lastTime = sample.state.time;
        // Progress must be the curve applied to time, and the bin's frame must match
        // transitionFrame for that progress; outgoing y is not compared.
        EXPECT_NEAR(sample.state.progress, curveProgress(curve, sample.state.time), 1e-9);
        const TransitionFrame expected = transitionFrame(direction, sample.state.progress);
        EXPECT_NEAR(sample.frame.incoming.x, expected.incoming.x, 1e-9);
        EXPECT_NEAR(sample.frame.incoming.y, expected.incoming.y, 1e-9);
        EXPECT_NEAR(sample.frame.incoming.opacity, expected.incoming.opacity, 1e-9);
        EXPECT_NEAR(sample.frame.outgoing.x, expected.outgoing.x, 1e-9);
        EXPECT_NEAR(sample.frame.outgoing.opacity, expected.outgoing.opacity, 1e-9);
        // A sample whose progress differs from its time by over 0.01 shows the curve bends; a
        // linear curve must never do so and every other curve must at least once.
        curved = curved || std::abs(sample.state.progress - sample.state.time) > 0.01;
    }
    // At least two in-between ticks are needed for the ordering and curve checks to mean anything.
    EXPECT_GE(between, 2) << "frames drawn while the transition ran";
    EXPECT_EQ(curved, curve != Curve::linear);
}

// Five cases cover each of the five directions once and each curve at least once, with durations
// from 0.2 to 0.4 s.
INSTANTIATE_TEST_SUITE_P(Options, RootTransition,
                         ::testing::Values(TransitionCase{Direction::fade, Curve::linear, 0.2},
                                           TransitionCase{Direction::toRight, Curve::easeIn, 0.4},
                                           TransitionCase{Direction::toLeft, Curve::easeOut, 0.3},
                                           TransitionCase{Direction::toTop, Curve::easeInOut, 0.3},
                                           TransitionCase{Direction::toBottom, Curve::linear, 0.25}));

TEST_F(WindowHost, TheOldRootIsPicturedEvenWhileItWaitsToBeRedrawn)
{
    showWithRoot(screenWithButton("Old"));
    // A redraw asked for and not yet done drops what GTK kept of the last paint.
    gtk_widget_queue_draw(host->rootStage());
    host->changeRootViewController(screenWithButton("New"), TransitionOptions(0.3, Direction::fade, Curve::linear, std::nullopt));

    // The image must still draw, and its intrinsic width is in device pixels: the stage width
    // times the scale factor, e.g. 720 for 360 at scale 2.
    GdkPaintable* image = linux_host::transitionBinGetOutgoing(host->rootStage());
    const int width = gtk_widget_get_width(host->rootStage());
    const int height = gtk_widget_get_height(host->rootStage());
    EXPECT_TRUE(drawsSomething(image, width, height));
    EXPECT_EQ(gdk_paintable_get_intrinsic_width(image), width * gtk_widget_get_scale_factor(host->rootStage()));
    // Waiting out the transition keeps it from running on into TearDown.
    ASSERT_TRUE(testing::runUntil([&] { return !host->rootTransition().running; }, 5s));
}

TEST_F(WindowHost, TheBackgroundLayerLivesOneSecondPlusTheDurationBehindTheRoot)
{
    showWithRoot(screenWithButton("Old"));
    const auto start = Clock::now();
    // A solid red background for a 0.5 s fade makes the host add exactly one layer behind the
    // root.
    host->changeRootViewController(screenWithButton("New"),
                                   TransitionOptions(0.5, Direction::fade, Curve::linear, TransitionSolidColor{{1, 0, 0, 1}}));
    auto layers = host->transitionBackgroundWidgets();
    ASSERT_EQ(layers.size(), 1u);
    GtkWidget* layer = layers.front();
    // An extra reference keeps the layer alive after the host removes it, so its parent can still
    // be read; it is released at the end.
    g_object_ref(layer);
    EXPECT_TRUE(gtk_widget_get_visible(layer));
    EXPECT_FALSE(gtk_widget_is_ancestor(layer, host->rootStage())) << "the layer lies behind the root, not in it";
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(layer); }));

    ASSERT_TRUE(testing::runUntil([&] { return host->transitionBackgroundCount() == 0; }, 5s));
    const auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // The layer lasts one second plus the 0.5 s duration, 1500 ms, with 5 ms of slack below for
    // timer rounding and 500 ms above.
    EXPECT_GE(lifetime.count(), 1495);
    EXPECT_LT(lifetime.count(), 1500 + 500);
    EXPECT_TRUE(host->transitionBackgroundWidgets().empty());
    EXPECT_EQ(gtk_widget_get_parent(layer), nullptr);
    g_object_unref(layer);
}

TEST_F(WindowHost, ACustomBackgroundViewIsShownBehindAndGivenBack)
{
    showWithRoot(screenWithButton("Old"));
    auto backdrop = screenWith(gtk_label_new("Backdrop"));
    host->changeRootViewController(screenWithButton("New"),
                                   TransitionOptions(0.2, Direction::toTop, Curve::easeOut, TransitionCustomView{backdrop}));
    // A custom view is used as the background layer by its own widget.
    ASSERT_EQ(host->transitionBackgroundWidgets().size(), 1u);
    EXPECT_EQ(host->transitionBackgroundWidgets().front(), widgetOf(backdrop));
    ASSERT_TRUE(testing::runUntil([&] { return host->transitionBackgroundCount() == 0; }, 5s));
    // After the transition the backdrop's widget is unparented again.
    EXPECT_EQ(gtk_widget_get_parent(widgetOf(backdrop)), nullptr);
}

TEST_F(WindowHost, TheWindowTitleIsTheRootScreensTitleOrTheAppName)
{
    auto page = screenWithButton("Page");
    showWithRoot(page);
    // The root has an empty title, so the window shows the fallback name; setting the root's title
    // updates the window at once, and an empty title falls back again.
    EXPECT_STREQ(gtk_window_get_title(host->gtkWindow()), "Quorvilander");
    page->setTitle("Example Domain");
    EXPECT_STREQ(gtk_window_get_title(host->gtkWindow()), "Example Domain");
    page->setTitle("");
    EXPECT_STREQ(gtk_window_get_title(host->gtkWindow()), "Quorvilander");
}

TEST_F(WindowHost, APresentedContainerSlidesUpPushesGoesBackAndClosesFromTheKeyboard)
{
    auto root = screenWithButton("Root button");
    showWithRoot(root);
    GtkWidget* rootButton = testing::findWithText(widgetOf(root), "Root button");
    ASSERT_NE(rootButton, nullptr);
    // Focus is put on the root's button so that dismissing the container can later be checked to
    // return it here.
    gtk_widget_grab_focus(rootButton);

    auto settings = screenWithButton("Settings row", "Settings");
    auto container = MainNavigationController::create(settings);
    bool okTapped = false;
    settings->navigationItem().rightBarButtonItem =
        BarButtonItem{"OK", BarButtonItem::Style::done, BarButtonItem::SystemItem::none, [&] { okTapped = true; }};

    // Presenting with animation adds one layer that starts with incoming y over 0.5, shuts the
    // covered root off from pointer and keyboard, and moves the focus into the layer.
    host->present(container, true);
    ASSERT_EQ(host->presentedLayers().size(), 1u);
    GtkWidget* layer = host->presentedLayers().front();
    EXPECT_GT(linux_host::transitionBinGetFrame(layer).incoming.y, 0.5) << "it starts below the window";
    EXPECT_FALSE(gtk_widget_get_can_target(host->rootStage()));
    EXPECT_FALSE(gtk_widget_get_can_focus(host->rootStage())) << "the covered root takes no keyboard focus";
    EXPECT_TRUE(isInside(focus(), layer)) << "the keyboard focus moves into the presented screen";
    // The slide is over when incoming y reaches exactly 0.
    ASSERT_TRUE(testing::runUntil([&] { return linux_host::transitionBinGetFrame(layer).incoming.y == 0.0; }, 3s));

    auto* view = GtkNavigationContainerView::fromWidget(widgetOf(container));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(testing::findWithText(view->navigationBar(), "Settings"), nullptr);
    ASSERT_NE(view->rightButton(), nullptr);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(view->rightButton())), "OK");
    EXPECT_TRUE(gtk_widget_has_css_class(view->rightButton(), "done"));
    EXPECT_EQ(view->backButton(), nullptr) << "the container's root has no back button";
    // A button activated from the keyboard shows itself pressed for a moment, then clicks.
    gtk_widget_activate(view->rightButton());
    // The click comes only after the pressed moment, so the test waits for the callback instead of
    // checking at once.
    EXPECT_TRUE(testing::runUntil([&] { return okTapped; }, 3s));

    auto history = screenWithButton("History row", "History");
    bool cleared = false;
    history->navigationItem().rightBarButtonItem =
        BarButtonItem{"", BarButtonItem::Style::plain, BarButtonItem::SystemItem::trash, [&] { cleared = true; }};
    // Pushing shows History in the stack at once; the back button takes the previous screen's
    // title as its tooltip and the trash item gets the tooltip Delete.
    container->pushViewController(history, true);
    EXPECT_EQ(gtk_stack_get_visible_child(view->screenStack()), widgetOf(history));
    EXPECT_NE(testing::findWithText(view->navigationBar(), "History"), nullptr);
    ASSERT_NE(view->backButton(), nullptr);
    EXPECT_STREQ(gtk_widget_get_tooltip_text(view->backButton()), "Settings");
    ASSERT_NE(view->rightButton(), nullptr);
    EXPECT_STREQ(gtk_widget_get_tooltip_text(view->rightButton()), "Delete");
    gtk_widget_activate(view->rightButton());
    EXPECT_TRUE(testing::runUntil([&] { return cleared; }, 3s));

    // Tab reaches the bar's buttons and the screen's content, and never the covered root.
    std::set<GtkWidget*> reached;
    // Thirty Tab steps go round this small window's focus chain more than once; every focus
    // reached must lie outside the root stage.
    for (int step = 0; step < 30; ++step) {
        gtk_widget_child_focus(window(), GTK_DIR_TAB_FORWARD);
        reached.insert(focus());
        EXPECT_FALSE(isInside(focus(), host->rootStage()));
    }
    EXPECT_TRUE(reached.count(view->backButton()));
    EXPECT_TRUE(reached.count(view->rightButton()));
    EXPECT_TRUE(reached.count(testing::findWithText(widgetOf(history), "History row")));

    // Going back drops the controller count to one and removes the back button, but the popped
    // widget leaves the stack only after its slide.
    gtk_widget_activate(view->backButton());
    ASSERT_TRUE(testing::runUntil([&] { return container->viewControllers().size() == 1u; }, 3s));
    EXPECT_EQ(view->backButton(), nullptr);
    ASSERT_TRUE(testing::runUntil([&] { return view->widgetForScreen(history.get()) == nullptr; }, 3s))
        << "the popped screen leaves the stack once it has slid away";
    EXPECT_EQ(gtk_widget_get_parent(widgetOf(history)), nullptr);

    // Alt+Left goes back, Escape closes the container.
    GtkApplication* app = GTK_APPLICATION(application);
    // The actions are looked up under the win. prefix, with their accelerators read from the
    // application.
    g_auto(GStrv) backKeys = gtk_application_get_accels_for_action(app, "win.navigate-back");
    g_auto(GStrv) closeKeys = gtk_application_get_accels_for_action(app, "win.dismiss-presented");
    ASSERT_TRUE(backKeys && backKeys[0] && closeKeys && closeKeys[0]);
    EXPECT_STREQ(backKeys[0], "<Alt>Left");
    EXPECT_STREQ(closeKeys[0], "Escape");
    // Another screen is pushed without animation so the back action is enabled; activating it pops
    // at once.
    container->pushViewController(screenWithButton("Again", "Again"), false);
    ASSERT_TRUE(g_action_group_get_action_enabled(G_ACTION_GROUP(host->gtkWindow()), "navigate-back"));
    g_action_group_activate_action(G_ACTION_GROUP(host->gtkWindow()), "navigate-back", nullptr);
    EXPECT_EQ(container->viewControllers().size(), 1u);

    ASSERT_TRUE(g_action_group_get_action_enabled(G_ACTION_GROUP(host->gtkWindow()), "dismiss-presented"));
    // Dismissing empties the presented controllers and gives the root back its pointer input at
    // once; the layer goes after its animation, and then the focus is back on the root button.
    g_action_group_activate_action(G_ACTION_GROUP(host->gtkWindow()), "dismiss-presented", nullptr);
    EXPECT_TRUE(host->presentedViewControllers().empty());
    EXPECT_FALSE(g_action_group_get_action_enabled(G_ACTION_GROUP(host->gtkWindow()), "dismiss-presented"))
        << "Escape is left to the page once no container is shown";
    EXPECT_TRUE(gtk_widget_get_can_target(host->rootStage()));
    ASSERT_TRUE(testing::runUntil([&] { return host->presentedLayers().empty(); }, 3s));
    EXPECT_EQ(focus(), rootButton) << "the keyboard focus returns where it was";
}

TEST_F(WindowHost, ScreenshotOfTheNavigationBarAt360Pixels)
{
    showWithRoot(screenWithButton("Root"));
    auto settings = screenWithButton("Settings row", "Settings");
    auto container = MainNavigationController::create(settings);
    auto history = screenWithButton("History row", "History");
    history->navigationItem().rightBarButtonItem =
        BarButtonItem{"", BarButtonItem::Style::plain, BarButtonItem::SystemItem::trash, [] {}};
    // The window content is set to 360 × 640 before presenting, both present and push are
    // unanimated, and 300 ms then lets layout and drawing settle.
    ASSERT_TRUE(testing::resizeWindowContent(host->gtkWindow(), 360, 640));
    host->present(container, false);
    container->pushViewController(history, false);
    testing::runFor(300ms);

    GtkWidget* content = gtk_window_get_child(host->gtkWindow());
    const auto path = testing::saveScreenshot(content, "navigation-container-bar");
    ASSERT_FALSE(path.empty());
    auto* view = GtkNavigationContainerView::fromWidget(widgetOf(container));
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), corner;
    // The bar's top-left corner in the content's coordinates locates the sampled pixel, 70 pixels
    // right of it and 4 down.
    ASSERT_TRUE(gtk_widget_compute_point(view->navigationBar(), content, &origin, &corner));
    // A point of the bar between the back button and the title: the opaque dark grey.
    EXPECT_EQ(pixelAt(path, static_cast<int>(corner.x) + 70, static_cast<int>(corner.y) + 4), 0x555555u);
    // The path is printed so the screenshot can be looked at after the run.
    std::printf("screenshot: %s\n", path.c_str());
}

TEST_F(WindowHost, AnAlertHasOneButtonThatClosesIt)
{
    showWithRoot(screenWithButton("Root"));
    ASSERT_TRUE(testing::resizeWindowContent(host->gtkWindow(), 360, 640));
    // The alert must be a modal message dialog on top of the host window, whose one response
    // "close" carries the button text and also answers Escape.
    host->showAlert("Error", "The page could not be loaded.", "OK");
    auto dialogs = testing::visibleToplevels(ADW_TYPE_MESSAGE_DIALOG);
    ASSERT_EQ(dialogs.size(), 1u);
    auto* dialog = ADW_MESSAGE_DIALOG(dialogs.front());
    EXPECT_STREQ(adw_message_dialog_get_heading(dialog), "Error");
    EXPECT_STREQ(adw_message_dialog_get_body(dialog), "The page could not be loaded.");
    EXPECT_STREQ(adw_message_dialog_get_response_label(dialog, "close"), "OK");
    EXPECT_STREQ(adw_message_dialog_get_close_response(dialog), "close") << "Escape answers with the one button";
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), host->gtkWindow());
    // Exactly one mapped button, counting every mapped GtkButton inside the dialog.
    ASSERT_EQ(testing::findWidgets(GTK_WIDGET(dialog), [](GtkWidget* w) {
                  return GTK_IS_BUTTON(w) && gtk_widget_get_mapped(w);
              }).size(),
              1u);

    // Half a second lets the dialog appear before it is captured.
    testing::runFor(500ms);
    const auto path = testing::saveScreenshot(GTK_WIDGET(dialog), "alert");
    EXPECT_FALSE(path.empty());
    std::printf("screenshot: %s\n", path.c_str());

    // Activating OK must close the dialog within 3 s.
    gtk_widget_activate(testing::findWithText(GTK_WIDGET(dialog), "OK"));
    EXPECT_TRUE(testing::runUntil([] { return testing::visibleToplevels(ADW_TYPE_MESSAGE_DIALOG).empty(); }, 3s));
}

// Xvfb's OpenGL is Mesa's software rasteriser: there the window is drawn by the processor, unless a
// renderer was chosen in the environment.
TEST(RendererChoice, SoftwareOpenGLGetsTheProcessorRendererAndAChosenRendererStands)
{
    testing::requireDisplay();
    ASSERT_NE(gdk_display_get_default(), nullptr);
    // The environment value is saved, as an empty string when unset, and restored at the end so
    // later tests in the process see it unchanged.
    const char* given = g_getenv("GSK_RENDERER");
    const std::string saved = given ? given : "";

    g_unsetenv("GSK_RENDERER");
    // With the variable unset, this display is expected to get the cairo renderer.
    linux_host::chooseRendererForThisMachine();
    EXPECT_STREQ(g_getenv("GSK_RENDERER"), "cairo");

    g_setenv("GSK_RENDERER", "gl", TRUE);
    // A value already set is left as it is.
    linux_host::chooseRendererForThisMachine();
    EXPECT_STREQ(g_getenv("GSK_RENDERER"), "gl");

    if (given)
        g_setenv("GSK_RENDERER", saved.c_str(), TRUE);
    else
        g_unsetenv("GSK_RENDERER");
}

}  // namespace
}  // namespace quorvilander
