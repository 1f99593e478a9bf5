/*
 * Builds the GTK browser page from a layout resource and ties its widgets to a weakly held
 * WebContentViewController. Buttons and keys reach the controller through a "page" action group
 * and a capture-phase shortcut controller on the root widget, and every callback that needs the
 * controller locks it first, doing nothing once it is gone. A ReaderView is attached beside each
 * embedded WebKit view: its state decides which of the two widgets shows and whether the back and
 * reader actions are enabled. Bottom panels are overlay children placed by placePanel from a
 * per-panel offset that animatePanelTopConstraint animates. Counters checked inside each animation
 * callback turn every frame of a replaced move or fade into a no-op.
 */
#include "linux/screens/GtkWebContentView.h"

#include <glib/gi18n.h>

#include <algorithm>
#include <cmath>

#include "browser/TabCommands.h"
#include "browser/WebContentViewController.h"
#include "linux/ui/GtkWindowHost.h"
#include "linux/ui/LayoutResource.h"
#include "linux/ui/NamedImages.h"
#include "linux/ui/TextureImage.h"
#include "linux/ui/WidgetScreenshot.h"
#include "linux/webkit/WebKitPageWebView.h"
#include "screens/SettingsViewController.h"
#include "platform/Translation.h"
#include "storage/SettingsManager.h"

namespace quorvilander::linux_host {

namespace {

using Page = WebContentViewController;

// Runs a controller operation for an action, while the page is alive.
template<void (*Operation)(Page&)>
void runOnPage(GSimpleAction*, GVariant*, gpointer data)
{
    // data is the address of controller_ passed to g_action_map_add_action_entries in
    // installActions; a failed lock turns the action into a no-op.
    auto* controller = static_cast<std::weak_ptr<Page>*>(data);
    if (auto page = controller->lock())
        Operation(*page);
}

// Each activate handler is a separate runOnPage instantiation around a captureless lambda. back,
// reader and focus-address are not here: installActions adds them with the view itself as data,
// because they touch widgets and the reader rather than only the controller.
const GActionEntry actionEntries[] = {
    {"forward", runOnPage<[](Page& page) { page.forwardButtonTapped(); }>, nullptr, nullptr, nullptr, {}},
    {"reload", runOnPage<[](Page& page) { page.reloadTapped(); }>, nullptr, nullptr, nullptr, {}},
    {"font-options", runOnPage<[](Page& page) { page.fontOptionsTapped(); }>, nullptr, nullptr, nullptr, {}},
    {"tabs", runOnPage<[](Page& page) { page.tabsTapped(); }>, nullptr, nullptr, nullptr, {}},
    {"settings", runOnPage<[](Page& page) { page.configsTapped(); }>, nullptr, nullptr, nullptr, {}},
    // The settings, then the history pushed on them, as the two taps would.
    {"history", runOnPage<[](Page& page) {
         // The history row is chosen only when SettingsViewController::presented() returns a
         // controller after configsTapped; otherwise the action stops after configsTapped.
         page.configsTapped();
         if (auto settings = SettingsViewController::presented())
             settings->didSelectRowAt(SettingsViewController::historyRow);
     }>, nullptr, nullptr, nullptr, {}},
    // Tabs from the keyboard, as the tab switcher opens and closes them.
    {"new-tab", runOnPage<[](Page&) { openNewTab(); }>, nullptr, nullptr, nullptr, {}},
    {"close-tab", runOnPage<[](Page&) { closeTabOnScreen(); }>, nullptr, nullptr, nullptr, {}},
    {"text-larger", runOnPage<[](Page& page) { page.stepTextSize(Page::TextSizeStep::larger); }>, nullptr, nullptr, nullptr, {}},
    {"text-smaller", runOnPage<[](Page& page) { page.stepTextSize(Page::TextSizeStep::smaller); }>, nullptr, nullptr, nullptr, {}},
    {"text-reset", runOnPage<[](Page& page) { page.stepTextSize(Page::TextSizeStep::reset); }>, nullptr, nullptr, nullptr, {}},
};

// A GTK trigger string, where "|" separates alternative triggers, paired with the detailed name of
// the action it activates.
struct ShortcutEntry {
    const char* trigger;
    const char* action;
};

// Every action name carries the "page." prefix because the group is inserted under "page" on the
// root, both in installActions and again on each map.
const ShortcutEntry shortcutEntries[] = {
    {"<Control>l|F6", "page.focus-address"},
    {"<Alt>Left", "page.back"},
    {"<Alt>Right", "page.forward"},
    {"F5|<Control>r", "page.reload"},
    {"<Control>t", "page.new-tab"},
    {"<Control>w", "page.close-tab"},
    {"<Control><Shift>o", "page.tabs"},
    {"<Control><Alt>r", "page.reader"},
    {"<Control>plus|<Control>equal|<Control>KP_Add", "page.text-larger"},
    {"<Control>minus|<Control>KP_Subtract", "page.text-smaller"},
    {"<Control>0|<Control>KP_0", "page.text-reset"},
    {"<Control>comma", "page.settings"},
    {"<Control>h", "page.history"},
};

// What the panel button says for each of its images.
const char* fontOptionsButtonDescription(const std::string& imageName)
{
    // Only the two recognition images get their own description; any other name falls back to the
    // text size label.
    if (imageName == WebContentViewController::recognitionONImageName)
        return _("Face tracking: face found");
    if (imageName == WebContentViewController::recognitionOFFImageName)
        return _("Face tracking: no face found");
    return _("Text size");
}

ReaderFont chosenReaderFont()
{
    SettingsManager& settings = SettingsManager::shared();
    // value_or hands readerFontNamed an empty name when the key is unset; which font that yields
    // is decided there.
    return readerFontNamed(settings.userDefaults.stringForKey(settings.readerFontKey).value_or(""));
}

}  // namespace

// The controller is held weakly, so every signal handler below locks it and skips its work once
// the controller is destroyed.
GtkWebContentView::GtkWebContentView(std::weak_ptr<WebContentViewController> controller)
    : controller_(std::move(controller))
{
    // The layout uses libadwaita's widgets, whose types the builder must know.
    adw_init();
    auto layout = loadLayout("WebContentViewController");
    GtkBuilder* builder = layout.get();
    // Only the root takes its own reference, so the page survives the local layout; the other
    // widget pointers are unowned and rely on staying inside the root's widget tree.
    root_ = GObjectPtr<GtkWidget>::retain(layoutObject<GtkWidget>(builder, "WebContentViewController", GTK_TYPE_WIDGET));
    urlTextField_ = layoutObject<GtkEntry>(builder, "urlTextField", GTK_TYPE_ENTRY);
    pageOverlay_ = layoutObject<GtkWidget>(builder, "pageOverlay", GTK_TYPE_OVERLAY);
    webViewContainer_ = layoutObject<GtkWidget>(builder, "webViewContainer", GTK_TYPE_BOX);
    progressView_ = layoutObject<GtkProgressBar>(builder, "progressView", GTK_TYPE_PROGRESS_BAR);
    lockedScreenView_ = layoutObject<GtkWidget>(builder, "lockedScreenView", GTK_TYPE_WIDGET);
    fontOptionsButton_ = layoutObject<GtkWidget>(builder, "fontOptionsButton", GTK_TYPE_BUTTON);
    // Starts without an image; setFontOptionsButtonImage names one later and sets the matching
    // tooltip and label.
    fontOptionsButtonImage_ = namedImageNew("");
    gtk_button_set_child(GTK_BUTTON(fontOptionsButton_), fontOptionsButtonImage_);
    readerButton_ = layoutObject<GtkWidget>(builder, "readerButton", GTK_TYPE_BUTTON);
    gtk_button_set_child(GTK_BUTTON(readerButton_), namedImageNew("readerMode"));

    // operator[] creates exactly the two slots, fontOptions and faceTracking; slot(), panelWidget
    // and panelTopConstant use at() and throw std::out_of_range for any other panel.
    panels_[BottomPanel::fontOptions].widget = fontOptionsPanel_.widget();
    panels_[BottomPanel::faceTracking].widget = faceTrackingPanel_.widget();
    for (auto& [panel, slot] : panels_) {
        gtk_widget_set_visible(slot.widget, false);
        // Each panel starts hidden as an overlay child; its position comes from placePanel rather
        // than from alignment.
        gtk_overlay_add_overlay(GTK_OVERLAY(pageOverlay_), slot.widget);
    }
    signals_.connect(pageOverlay_, "get-child-position", G_CALLBACK(placePanel), this);

    signals_.connect(urlTextField_, "activate", G_CALLBACK(+[](GtkEntry*, gpointer data) {
        if (auto page = static_cast<GtkWebContentView*>(data)->controller_.lock())
            page->textFieldShouldReturn();
    }), this);
    // Focus entering and leaving the address field drives the controller's begin and end editing.
    GtkEventController* focus = gtk_event_controller_focus_new();
    gtk_widget_add_controller(GTK_WIDGET(urlTextField_), focus);
    signals_.connect(focus, "enter", G_CALLBACK(+[](GtkEventControllerFocus*, gpointer data) {
        if (auto page = static_cast<GtkWebContentView*>(data)->controller_.lock())
            page->textFieldDidBeginEditing();
    }), this);
    signals_.connect(focus, "leave", G_CALLBACK(+[](GtkEventControllerFocus*, gpointer data) {
        auto* self = static_cast<GtkWebContentView*>(data);
        // The window went to the background (another window, an alert over it): the field keeps
        // the focus within its window, and the user's text with it.
        GtkWidget* field = GTK_WIDGET(self->urlTextField_);
        GtkRoot* root = gtk_widget_get_root(field);
        GtkWidget* focused = root ? gtk_root_get_focus(root) : nullptr;
        // The ancestor test covers the entry's inner text widget, which is what really holds the
        // focus while typing.
        if (GTK_IS_WINDOW(root) && !gtk_window_is_active(GTK_WINDOW(root)) && focused &&
            (focused == field || gtk_widget_is_ancestor(focused, field)))
            return;
        if (auto page = self->controller_.lock())
            page->textFieldDidEndEditing();
    }), this);
    GtkGesture* tap = gtk_gesture_click_new();
    gtk_widget_add_controller(lockedScreenView_, GTK_EVENT_CONTROLLER(tap));
    // A click released anywhere on the locked screen is passed to the controller.
    signals_.connect(tap, "released", G_CALLBACK(+[](GtkGestureClick*, int, double, double, gpointer data) {
        if (auto page = static_cast<GtkWebContentView*>(data)->controller_.lock())
            page->lockedScreenTapped();
    }), this);

    // A page coming on screen takes the keyboard for its web page. Left to itself, the window
    // would give it to the first field it finds, the address field, and start editing.
    signals_.connect(root_.get(), "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* self = static_cast<GtkWebContentView*>(data);
        // GTK 4.8 leaves the bar's buttons insensitive once the page has been out of the window
        // and comes back (another tab was shown), although their actions are there and enabled:
        // the buttons' action helpers missed the group. Putting the group in again tells them.
        gtk_widget_insert_action_group(self->root_.get(), "page", nullptr);
        gtk_widget_insert_action_group(self->root_.get(), "page", G_ACTION_GROUP(self->actions_.get()));
        // The grab only happens when a web view is embedded; without one the window's default
        // focus choice stands.
        if (self->webViewWidget_)
            gtk_widget_grab_focus(self->webViewWidget_);
    }), this);

    // The observation is kept in a member, so the callback's captured this stays valid only while
    // it is held; reader_ is null until a web view is embedded.
    readerFontObservation_ = SettingsManager::shared().observeReaderFont([this] {
        if (reader_)
            reader_->setFont(chosenReaderFont());
    });

    // Actions come first: the shortcuts below and the layout's buttons resolve "page.*" names
    // against this group.
    installActions();
    installShortcuts();
}

// Raising every counter makes the frame and done callbacks of any still-running animation fail
// their generation check.
GtkWebContentView::~GtkWebContentView()
{
    // Animations still running jump to their end when they go; nothing of theirs may run then.
    for (auto& [panel, slot] : panels_)
        ++slot.moves;
    ++lockedScreenFades_;
    // Removing the group and the shortcut controller detaches from the root everything whose data
    // points at this object, since the root widget may outlive it.
    gtk_widget_insert_action_group(root_.get(), "page", nullptr);
    gtk_widget_remove_controller(root_.get(), shortcuts_);
}

void GtkWebContentView::installActions()
{
    // adopt takes over the reference g_simple_action_group_new returns; actions_ then owns the
    // group.
    actions_ = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    // The action callbacks get the controller (held weakly by this object) as their data.
    g_action_map_add_action_entries(G_ACTION_MAP(actions_.get()), actionEntries, G_N_ELEMENTS(actionEntries), &controller_);
    GSimpleAction* focusAddress = g_simple_action_new("focus-address", nullptr);
    signals_.connect(focusAddress, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
        auto* self = static_cast<GtkWebContentView*>(data);
        gtk_widget_grab_focus(GTK_WIDGET(self->urlTextField_));
        self->selectAllUrlText();
    }), this);
    g_action_map_add_action(G_ACTION_MAP(actions_.get()), G_ACTION(focusAddress));
    // The map now holds its own reference, so the creator's one is released; the same pattern
    // follows for back and reader.
    g_object_unref(focusAddress);
    // Back leaves reader view before it leaves the page.
    GSimpleAction* back = g_simple_action_new("back", nullptr);
    signals_.connect(back, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
        static_cast<GtkWebContentView*>(data)->backPressed();
    }), this);
    g_action_map_add_action(G_ACTION_MAP(actions_.get()), G_ACTION(back));
    g_object_unref(back);
    GSimpleAction* reader = g_simple_action_new("reader", nullptr);
    // Disabled until showReaderState finds a readable page or a reader state other than page.
    g_simple_action_set_enabled(reader, FALSE);
    signals_.connect(reader, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
        auto* self = static_cast<GtkWebContentView*>(data);
        if (self->reader_) {
            // The chosen font is applied again just before every toggle, not only when the setting
            // changes.
            self->reader_->setFont(chosenReaderFont());
            self->reader_->toggle();
        }
    }), this);
    g_action_map_add_action(G_ACTION_MAP(actions_.get()), G_ACTION(reader));
    g_object_unref(reader);
    gtk_widget_insert_action_group(root_.get(), "page", G_ACTION_GROUP(actions_.get()));
}

void GtkWebContentView::installShortcuts()
{
    shortcuts_ = gtk_shortcut_controller_new();
    // Seen before the web view: the page's keys work wherever the focus is.
    gtk_event_controller_set_propagation_phase(shortcuts_, GTK_PHASE_CAPTURE);
    for (const auto& entry : shortcutEntries) {
        // gtk_shortcut_new takes ownership of both the parsed trigger and the named action.
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts_),
                                             gtk_shortcut_new(gtk_shortcut_trigger_parse_string(entry.trigger),
                                                              gtk_named_action_new(entry.action)));
    }
    // Escape is only taken when the page has something to close; otherwise the web page gets it.
    GtkShortcutAction* escape = gtk_callback_action_new(
        +[](GtkWidget*, GVariant*, gpointer data) -> gboolean {
            auto page = static_cast<std::weak_ptr<WebContentViewController>*>(data)->lock();
            // Returning false leaves Escape unhandled, so the key goes on to the focused widget.
            return page && page->escapePressed();
        },
        &controller_, nullptr);
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts_),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape"), escape));
    gtk_widget_add_controller(root_.get(), shortcuts_);
}

void GtkWebContentView::setActionEnabled(const char* name, bool enabled)
{
    // name must be one of the actions added in installActions; the group is looked up each time.
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions_.get()), name);
    g_simple_action_set_enabled(G_SIMPLE_ACTION(action), enabled);
}

GtkWidget* GtkWebContentView::panelWidget(BottomPanel panel) const
{
    // Throws std::out_of_range for a panel the constructor did not register.
    return panels_.at(panel).widget;
}

double GtkWebContentView::panelTopConstant(BottomPanel panel) const
{
    return panels_.at(panel).constant;
}

// Example: overlay 1000×700 with constant -120 gives width min(1000, 640) = 640, x = 180, y = 700
// − 120 = 580, and the panel's minimum height for width 640. FALSE for children that are not
// panels leaves their placement to the overlay.
gboolean GtkWebContentView::placePanel(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation, gpointer data)
{
    auto* self = static_cast<GtkWebContentView*>(data);
    for (const auto& [panel, slot] : self->panels_) {
        if (slot.widget != child)
            continue;
        const int overlayWidth = gtk_widget_get_width(GTK_WIDGET(overlay));
        const int overlayHeight = gtk_widget_get_height(GTK_WIDGET(overlay));
        const int width = std::min(overlayWidth, maximumPanelWidth);
        int height = 0;
        // The minimum height at the chosen width becomes the panel's height.
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, &height, nullptr, nullptr, nullptr);
        // The top edge sits `constant` pixels from the page's bottom edge (negative: above it).
        allocation->x = (overlayWidth - width) / 2;
        // The fractional offset from an animation frame is rounded to whole pixels, e.g. -49.6
        // becomes -50.
        allocation->y = overlayHeight + static_cast<int>(std::lround(slot.constant));
        allocation->width = width;
        allocation->height = height;
        return TRUE;
    }
    return FALSE;
}

void GtkWebContentView::embedWebView(PageWebView& webView)
{
    // Any other PageWebView, or one without a WebKit widget, is ignored and the current page stays
    // embedded.
    auto* webKitView = dynamic_cast<WebKitPageWebView*>(&webView);
    if (!webKitView || !webKitView->webView())
        return;
    // Clears the previous page and its reader view before the new page and its reader are
    // attached.
    removeWebView();
    webViewWidget_ = GTK_WIDGET(webKitView->webView());
    gtk_widget_set_hexpand(webViewWidget_, TRUE);
    gtk_widget_set_vexpand(webViewWidget_, TRUE);
    gtk_box_append(GTK_BOX(webViewContainer_), webViewWidget_);
    attachReaderView(webKitView->webView());
}

void GtkWebContentView::removeWebView()
{
    dropReaderView();
    if (!webViewWidget_)
        return;
    gtk_box_remove(GTK_BOX(webViewContainer_), webViewWidget_);
    webViewWidget_ = nullptr;
}

void GtkWebContentView::dropReaderView()
{
    // The reader's view is related to the page's and shares its web process: it goes with the page,
    // or an unloaded tab would keep its process alive.
    reader_.reset();
    if (readerWidget_) {
        gtk_box_remove(GTK_BOX(webViewContainer_), readerWidget_);
        readerWidget_ = nullptr;
    }
}

std::string GtkWebContentView::urlText() const
{
    // The entry's text is copied into the returned std::string.
    return gtk_editable_get_text(GTK_EDITABLE(urlTextField_));
}

void GtkWebContentView::setUrlText(const std::string& text)
{
    gtk_editable_set_text(GTK_EDITABLE(urlTextField_), text.c_str());
}

void GtkWebContentView::selectAllUrlText()
{
    // End position -1 extends the selection to the end of the text.
    gtk_editable_select_region(GTK_EDITABLE(urlTextField_), 0, -1);
}

void GtkWebContentView::endEditing()
{
    // Returns early when neither the field nor one of its children has the focus, so focus held
    // elsewhere is left alone.
    if (!gtk_widget_has_focus(GTK_WIDGET(urlTextField_)) &&
        !gtk_widget_is_ancestor(gtk_root_get_focus(gtk_widget_get_root(root_.get())), GTK_WIDGET(urlTextField_)))
        return;
    // The keyboard goes to the page, which is what a reader scrolls next.
    if (!webViewWidget_ || !gtk_widget_grab_focus(webViewWidget_)) {
        if (GtkRoot* root = gtk_widget_get_root(root_.get()))
            gtk_root_set_focus(root, nullptr);
    }
}

void GtkWebContentView::setProgressHidden(bool hidden)
{
    gtk_widget_set_visible(GTK_WIDGET(progressView_), !hidden);
}

void GtkWebContentView::setProgress(double progress)
{
    // Out-of-range values are clamped: 1.3 shows a full bar, -0.1 an empty one.
    gtk_progress_bar_set_fraction(progressView_, std::clamp(progress, 0.0, 1.0));
}

void GtkWebContentView::setBackEnabled(bool enabled)
{
    pageCanGoBack_ = enabled;
    // The stored page value is kept so showReaderState can recompute back when the reader state
    // changes; back stays enabled outside the page state because backPressed then leaves the
    // reader.
    setActionEnabled("back", enabled || (reader_ && reader_->state() != ReaderView::State::page));
}

void GtkWebContentView::backPressed()
{
    // Any state other than page is left first; only the page state reaches the controller's back.
    if (reader_ && reader_->state() != ReaderView::State::page) {
        reader_->leave();
        return;
    }
    if (auto page = controller_.lock())
        page->backButtonTapped();
}

void GtkWebContentView::attachReaderView(WebKitWebView* page)
{
    dropReaderView();
    // The callbacks below capture this; they live in reader_, which this object owns and resets in
    // dropReaderView.
    reader_ = std::make_unique<ReaderView>(page);
    reader_->changed = [this] { showReaderState(); };
    reader_->failed = [](const std::string& message) {
        if (auto* host = dynamic_cast<GtkWindowHost*>(Window::current()))
            host->showToast(message);
    };
    reader_->linkActivated = [this](const std::string& uri) {
        if (auto page = controller_.lock())
            page->loadAddress(uri);
    };
    // The reader's widget is appended after the page's widget when the reader creates it;
    // showReaderState then picks which of the two shows.
    reader_->readerViewCreated = [this](WebKitWebView* reader) {
        readerWidget_ = GTK_WIDGET(reader);
        gtk_box_append(GTK_BOX(webViewContainer_), readerWidget_);
    };
    // Sets the button, tooltip and back state for the fresh reader right away.
    showReaderState();
}

void GtkWebContentView::showReaderState()
{
    // Needs reader_ set; it is called only from attachReaderView and the reader's changed
    // callback.
    const ReaderView::State state = reader_->state();
    const bool shown = state == ReaderView::State::reader;
    if (readerWidget_) {
        // Tests the widget about to be hidden; if it had the focus, the one shown next takes it,
        // so the keyboard follows the swap.
        const bool hadFocus = gtk_widget_has_focus(shown ? webViewWidget_ : readerWidget_);
        gtk_widget_set_visible(readerWidget_, shown);
        gtk_widget_set_visible(webViewWidget_, !shown);
        if (hadFocus)
            gtk_widget_grab_focus(shown ? readerWidget_ : webViewWidget_);
    }
    // Enabled whenever the reader state is not page, so the action can leave it, and in page state
    // only when the page is readable.
    const bool available = state != ReaderView::State::page || reader_->isReadable();
    setActionEnabled("reader", available);
    setActionEnabled("back", pageCanGoBack_ || state != ReaderView::State::page);
    // Three cases: leaving a reader state, entering on a readable page, or explaining why the
    // action is disabled.
    const char* tooltip = state != ReaderView::State::page ? _("Leave reader view (Ctrl+Alt+R)")
                          : available                      ? _("Reader view (Ctrl+Alt+R)")
                                                           : _("Reader view: this page does not look like an article");
    gtk_widget_set_tooltip_text(readerButton_, tooltip);
    if (shown)
        gtk_widget_add_css_class(readerButton_, "reader-active");
    else
        gtk_widget_remove_css_class(readerButton_, "reader-active");
    // Mirrors the CSS class in the accessible pressed state so assistive tools see the toggle.
    gtk_accessible_update_state(GTK_ACCESSIBLE(readerButton_), GTK_ACCESSIBLE_STATE_PRESSED,
                                shown ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
}

void GtkWebContentView::setForwardEnabled(bool enabled)
{
    setActionEnabled("forward", enabled);
}

void GtkWebContentView::setTabsButtonEnabled(bool enabled)
{
    setActionEnabled("tabs", enabled);
}

void GtkWebContentView::setSettingsButtonEnabled(bool enabled)
{
    setActionEnabled("settings", enabled);
    // History opens through the settings, so both follow the settings button's state.
    setActionEnabled("history", enabled);
}

void GtkWebContentView::animate(std::unique_ptr<WidgetAnimation>& slot, GtkWidget* widget,
                                std::function<void(double progress)> frame, std::function<void()> done)
{
    // Duration and curve come from the controller's constants; frame receives the curved progress,
    // not raw time.
    auto animation = std::make_unique<WidgetAnimation>(
        widget, WebContentViewController::animationDuration,
        [frame = std::move(frame)](double time) { frame(curveProgress(WebContentViewController::animationCurve, time)); },
        std::move(done));
    // The replaced animation jumps to its end as it goes; its callbacks see that they are stale.
    slot = std::move(animation);
    slot->play();
}

void GtkWebContentView::bringLockedScreenToFront()
{
    GtkWidget* overlay = lockedScreenView_;
    // The fade's generation is captured by value and the counter by address; a frame draws only
    // while no newer fade, and no destructor, has raised the counter.
    const unsigned fade = ++lockedScreenFades_;
    const unsigned* current = &lockedScreenFades_;
    // Each fade-in starts from fully transparent, whatever opacity an earlier fade had reached.
    gtk_widget_set_opacity(overlay, 0);
    gtk_widget_set_visible(overlay, TRUE);
    animate(
        lockedScreenFade_, overlay,
        [overlay, fade, current](double progress) {
            if (*current == fade)
                gtk_widget_set_opacity(overlay, progress);
        },
        {});
}

void GtkWebContentView::sendLockedScreenToBack()
{
    GtkWidget* overlay = lockedScreenView_;
    // An already hidden locked screen needs no fade-out.
    if (!gtk_widget_get_visible(overlay))
        return;
    const unsigned fade = ++lockedScreenFades_;
    const unsigned* current = &lockedScreenFades_;
    // Starting from the current opacity lets an interrupted fade-in fade out smoothly: start 0.4
    // at progress 0.5 gives 0.2.
    const double start = gtk_widget_get_opacity(overlay);
    animate(
        lockedScreenFade_, overlay,
        [overlay, fade, current, start](double progress) {
            if (*current == fade)
                gtk_widget_set_opacity(overlay, start * (1 - progress));
        },
        [overlay, fade, current] {
            // Hides the overlay only if no newer fade started meanwhile, so a quick bring-to-front
            // is not undone.
            if (*current == fade)
                gtk_widget_set_visible(overlay, FALSE);
        });
}

void GtkWebContentView::setFontOptionsButtonImage(const std::string& imageName)
{
    namedImageSet(fontOptionsButtonImage_, imageName);
    // The same text serves as tooltip and accessible label, so both always agree with the image.
    const char* description = fontOptionsButtonDescription(imageName);
    gtk_widget_set_tooltip_text(fontOptionsButton_, description);
    gtk_accessible_update_property(GTK_ACCESSIBLE(fontOptionsButton_), GTK_ACCESSIBLE_PROPERTY_LABEL, description, -1);
}

void GtkWebContentView::setPanelHidden(BottomPanel panel, bool hidden)
{
    gtk_widget_set_visible(slot(panel).widget, !hidden);
}

void GtkWebContentView::animatePanelTopConstraint(BottomPanel panel, double constant, std::function<void()> completion)
{
    PanelSlot& moving = slot(panel);
    // This move's number; a later call raises moves and silences this move's callbacks.
    const unsigned move = ++moving.moves;
    const double start = moving.constant;
    GtkWidget* overlay = pageOverlay_;
    // A move that replaces one still running takes over from where that one is; the replaced
    // move's completion is dropped, so a panel shown again while it slid away stays shown.
    animate(
        moving.animation, overlay,
        [&moving, move, overlay, start, constant](double progress) {
            if (moving.moves != move)
                return;
            // Example: start 0, target -200, progress 0.25 gives -50; queueing an allocation makes
            // the overlay rerun placePanel with it.
            moving.constant = start + (constant - start) * progress;
            gtk_widget_queue_allocate(overlay);
        },
        [&moving, move, overlay, constant, completion = std::move(completion)] {
            if (moving.moves != move)
                return;
            // Snaps to the exact target, since the last frame may stop short of it.
            moving.constant = constant;
            gtk_widget_queue_allocate(overlay);
            if (completion)
                completion();
        });
}

std::shared_ptr<Image> GtkWebContentView::snapshotWebViewContainer()
{
    // The engine's own snapshot is requested only for a mapped WebKit view.
    const bool engineDraws = webViewWidget_ && WEBKIT_IS_WEB_VIEW(webViewWidget_) && gtk_widget_get_mapped(webViewWidget_);
    // What GTK drew last, at once. It can be the page before (the engine draws a new page a moment
    // after it has loaded), and GTK cannot draw the container at all while a new layout is due
    // (right after a load, say): then the picture starts empty rather than keep another page's.
    auto texture = renderWidget(webViewContainer_);
    // nullptr only when GTK drew nothing and the engine cannot supply a picture either.
    if (!texture && !engineDraws)
        return nullptr;
    auto image = std::make_shared<TextureImage>(std::move(texture));
    if (!engineDraws)
        return image;
    // The engine's own picture of the page the tab shows replaces it when it comes.
    auto* waiting = new std::weak_ptr<TextureImage>(image);
    webkit_web_view_get_snapshot(
        WEBKIT_WEB_VIEW(webViewWidget_), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::weak_ptr<TextureImage>> waiting(static_cast<std::weak_ptr<TextureImage>*>(data));
            GError* error = nullptr;
            // The error is cleared without being reported; whatever the finish call returns, null
            // included, goes to replaceTexture.
            auto picture = GObjectPtr<GdkTexture>::adopt(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error));
            g_clear_error(&error);
            if (auto image = waiting->lock())
                image->replaceTexture(std::move(picture));
        },
        waiting);
    return image;
}

}  // namespace quorvilander::linux_host
