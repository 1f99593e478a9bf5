#include "linux/screens/GtkTutorialView.h"

#include <algorithm>
#include <cmath>

#include "linux/ui/AppStyle.h"
#include "linux/ui/LayoutResource.h"
#include "platform/Translation.h"

namespace quorvilander::linux_host {
namespace {

// A wheel's notches closer together than this (microseconds) turn one page: a fast wheel sends
// many at once.
constexpr gint64 wheelTurnInterval = 250 * 1000;

}  // namespace

std::unique_ptr<GtkTutorialView> GtkTutorialView::load()
{
    installAppStyle();
    auto builder = loadLayout("TutorialViewController");
    if (!builder)
        return nullptr;
    std::unique_ptr<GtkTutorialView> view(new GtkTutorialView(builder.get()));
    if (!view->root_ || !view->contentScrollView_)
        return nullptr;
    return view;
}

GtkTutorialView::GtkTutorialView(GtkBuilder* builder)
    : root_(retainLayoutObject<GtkWidget>(builder, "TutorialViewController", GTK_TYPE_WIDGET))
    , contentScrollView_(retainLayoutObject<AdwCarousel>(builder, "contentScrollView", ADW_TYPE_CAROUSEL))
    , pageControl_(retainLayoutObject<GtkWidget>(builder, "pageControl", GTK_TYPE_WIDGET))
    , iconImageView_(retainLayoutObject<GtkWidget>(builder, "iconImageView", GTK_TYPE_IMAGE))
{
    adoptCloseButton(builder);
    if (contentScrollView_) {
        positionHandler_ = g_signal_connect(contentScrollView_.get(), "notify::position", G_CALLBACK(positionChanged), this);
        pageChangedHandler_ = g_signal_connect(contentScrollView_.get(), "page-changed", G_CALLBACK(pageChanged), this);
        // The pages take the keyboard focus when the screen comes, so that the keys turn them at
        // once and one Tab reaches the close button: after the window and the host have placed the
        // focus where they place it for any new screen, and once the pages are laid out (a page
        // turned before that would be lost).
        g_signal_connect(contentScrollView_.get(), "map", G_CALLBACK(+[](GtkWidget* carousel, gpointer) {
            gtk_widget_add_tick_callback(carousel, +[](GtkWidget* carousel, GdkFrameClock*, gpointer) -> gboolean {
                if (!gtk_widget_get_mapped(carousel))
                    return G_SOURCE_REMOVE;
                if (gtk_widget_get_width(carousel) == 0)
                    return G_SOURCE_CONTINUE;
                gtk_widget_grab_focus(carousel);
                return G_SOURCE_REMOVE;
            }, nullptr, nullptr);
        }), nullptr);
    }
    if (root_) {
        // The keys reach the screen from whichever of its widgets has the focus; a focused widget
        // that uses a key itself gets it first.
        GtkEventController* keys = gtk_event_controller_key_new();
        g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), this);
        gtk_widget_add_controller(root_.get(), keys);
        // Before the pages see it: the wheel turns pages, unless the page is taller than the window
        // and can still scroll that way.
        GtkEventController* wheel = gtk_event_controller_scroll_new(
            static_cast<GtkEventControllerScrollFlags>(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
        gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
        g_signal_connect(wheel, "scroll", G_CALLBACK(wheelScrolled), this);
        gtk_widget_add_controller(root_.get(), wheel);
    }
}

GtkTutorialView::~GtkTutorialView()
{
    if (positionHandler_)
        g_signal_handler_disconnect(contentScrollView_.get(), positionHandler_);
    if (pageChangedHandler_)
        g_signal_handler_disconnect(contentScrollView_.get(), pageChangedHandler_);
    if (pendingTurn_)
        gtk_widget_remove_tick_callback(GTK_WIDGET(contentScrollView_.get()), pendingTurn_);
    // The key and wheel controllers go with the root; they must not call a view that is gone.
    if (root_)
        g_signal_handlers_disconnect_by_data(root_.get(), this);
    for (GtkWidget* dot : pageDots_)
        g_signal_handlers_disconnect_by_data(dot, this);
    if (closeHandler_)
        g_signal_handler_disconnect(closeButton_.get(), closeHandler_);
}

void GtkTutorialView::positionChanged(AdwCarousel* carousel, GParamSpec*, gpointer data)
{
    auto* self = static_cast<GtkTutorialView*>(data);
    // The carousel's position is counted in pages; one page is as wide as the carousel.
    const double width = gtk_widget_get_width(GTK_WIDGET(carousel));
    if (auto action = self->onScroll)
        action(adw_carousel_get_position(carousel) * width, width);
}

void GtkTutorialView::pageChanged(AdwCarousel*, guint index, gpointer data)
{
    static_cast<GtkTutorialView*>(data)->heading_ = static_cast<int>(index);
}

gboolean GtkTutorialView::keyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data)
{
    auto* self = static_cast<GtkTutorialView*>(data);
    // Combinations belong to the window (Alt+Left goes back, Ctrl+Q quits).
    if (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK))
        return GDK_EVENT_PROPAGATE;
    const bool rightToLeft = gtk_widget_get_direction(self->root_.get()) == GTK_TEXT_DIR_RTL;
    switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        self->turnBy(rightToLeft ? 1 : -1);
        return GDK_EVENT_STOP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        self->turnBy(rightToLeft ? -1 : 1);
        return GDK_EVENT_STOP;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        self->turnBy(-1);
        return GDK_EVENT_STOP;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        self->turnBy(1);
        return GDK_EVENT_STOP;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        self->turnTo(0);
        return GDK_EVENT_STOP;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        self->turnTo(static_cast<int>(adw_carousel_get_n_pages(self->contentScrollView_.get())) - 1);
        return GDK_EVENT_STOP;
    case GDK_KEY_Escape:
        if (auto action = self->onCancelTapped) {
            action();
            return GDK_EVENT_STOP;
        }
        return GDK_EVENT_PROPAGATE;
    default:
        return GDK_EVENT_PROPAGATE;
    }
}

gboolean GtkTutorialView::wheelScrolled(GtkEventControllerScroll* controller, double dx, double dy, gpointer data)
{
    auto* self = static_cast<GtkTutorialView*>(data);
    // A touchpad scrolls smoothly and swipes through the carousel by itself; only a wheel's notches
    // are turned into pages here.
    if (gtk_event_controller_scroll_get_unit(controller) != GDK_SCROLL_UNIT_WHEEL)
        return GDK_EVENT_PROPAGATE;
    const double delta = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (delta == 0)
        return GDK_EVENT_PROPAGATE;
    // A page taller than the window (a phone held sideways, large text) scrolls first.
    if (dy != 0 && std::abs(dy) >= std::abs(dx) && self->pageCanScroll(dy))
        return GDK_EVENT_PROPAGATE;
    const gint64 now = g_get_monotonic_time();
    if (now - self->lastWheelTurn_ >= wheelTurnInterval) {
        self->lastWheelTurn_ = now;
        const bool rightToLeft = gtk_widget_get_direction(self->root_.get()) == GTK_TEXT_DIR_RTL;
        const int pages = delta > 0 ? 1 : -1;
        self->turnBy(std::abs(dx) > std::abs(dy) && rightToLeft ? -pages : pages);
    }
    return GDK_EVENT_STOP;
}

bool GtkTutorialView::pageCanScroll(double dy) const
{
    AdwCarousel* carousel = contentScrollView_.get();
    if (heading_ < 0 || heading_ >= static_cast<int>(adw_carousel_get_n_pages(carousel)))
        return false;
    GtkWidget* page = adw_carousel_get_nth_page(carousel, static_cast<guint>(heading_));
    if (!GTK_IS_SCROLLED_WINDOW(page))
        return false;
    GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(page));
    const double value = gtk_adjustment_get_value(adjustment);
    const double end = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    return dy > 0 ? value < end - 0.5 : value > gtk_adjustment_get_lower(adjustment) + 0.5;
}

void GtkTutorialView::turnBy(int pages)
{
    turnTo(heading_ + pages);
}

void GtkTutorialView::turnTo(int pageIndex)
{
    AdwCarousel* carousel = contentScrollView_.get();
    const int count = static_cast<int>(adw_carousel_get_n_pages(carousel));
    if (count == 0)
        return;
    heading_ = std::clamp(pageIndex, 0, count - 1);
    // Before the carousel is first laid out its pages have no places yet and a turn would be lost;
    // it is made once they have.
    if (gtk_widget_get_width(GTK_WIDGET(carousel)) == 0) {
        if (!pendingTurn_)
            pendingTurn_ = gtk_widget_add_tick_callback(GTK_WIDGET(carousel), +[](GtkWidget* carousel, GdkFrameClock*, gpointer data) -> gboolean {
                if (gtk_widget_get_width(carousel) == 0)
                    return G_SOURCE_CONTINUE;
                auto* self = static_cast<GtkTutorialView*>(data);
                self->pendingTurn_ = 0;
                self->turnTo(self->heading_);
                return G_SOURCE_REMOVE;
            }, this, nullptr);
        return;
    }
    adw_carousel_scroll_to(carousel, adw_carousel_get_nth_page(carousel, static_cast<guint>(heading_)), TRUE);
}

void GtkTutorialView::rebuildPageDots(int numberOfPages)
{
    for (GtkWidget* dot : pageDots_) {
        g_signal_handlers_disconnect_by_data(dot, this);
        gtk_box_remove(GTK_BOX(pageControl_.get()), dot);
    }
    pageDots_.clear();
    for (int index = 0; index < numberOfPages; ++index) {
        GtkWidget* dot = gtk_button_new();
        GtkWidget* mark = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_add_css_class(mark, "page-dot");
        gtk_widget_set_halign(mark, GTK_ALIGN_CENTER);
        gtk_widget_set_valign(mark, GTK_ALIGN_CENTER);
        gtk_button_set_child(GTK_BUTTON(dot), mark);
        gtk_widget_add_css_class(dot, "flat");
        gtk_widget_set_focusable(dot, FALSE);
        gtk_widget_set_focus_on_click(dot, FALSE);
        g_autofree char* label = g_strdup_printf(_("Page %1$d"), index + 1);
        gtk_accessible_update_property(GTK_ACCESSIBLE(dot), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
        g_object_set_data(G_OBJECT(dot), "page-index", GINT_TO_POINTER(index));
        g_signal_connect(dot, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer data) {
            static_cast<GtkTutorialView*>(data)->turnTo(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "page-index")));
        }), this);
        gtk_box_append(GTK_BOX(pageControl_.get()), dot);
        pageDots_.push_back(dot);
    }
}

void GtkTutorialView::closeClicked(GtkButton*, gpointer data)
{
    // A copy runs: the controller's answer may end this view while it does.
    if (auto action = static_cast<GtkTutorialView*>(data)->onCloseTapped)
        action();
}

void GtkTutorialView::adoptCloseButton(GtkBuilder* builder)
{
    if (closeButton_)
        return;
    closeButton_ = retainLayoutObject<GtkWidget>(builder, "closeButton", GTK_TYPE_BUTTON);
    if (closeButton_)
        closeHandler_ = g_signal_connect(closeButton_.get(), "clicked", G_CALLBACK(closeClicked), this);
}

bool GtkTutorialView::addPage(const std::string& layoutName)
{
    auto builder = loadLayout(layoutName);
    auto page = retainLayoutObject<GtkWidget>(builder.get(), layoutName.c_str(), GTK_TYPE_WIDGET);
    if (!page || gtk_widget_get_parent(page.get()))
        return false;
    adw_carousel_append(contentScrollView_.get(), page.get());
    animatedImageViews_.push_back(retainLayoutObject<GtkStack>(builder.get(), "animatedImageView", GTK_TYPE_STACK));
    adoptCloseButton(builder.get());
    // A scrolled page with nothing to focus would take a Tab and keep the focus where it was (it
    // cannot take the focus itself), so it leaves the focus chain; the close button's page is in it
    // while the button shows.
    if (GTK_IS_SCROLLED_WINDOW(page.get()))
        gtk_widget_set_can_focus(page.get(), closeButton_ && gtk_widget_is_ancestor(closeButton_.get(), page.get()) &&
                                                 gtk_widget_get_child_visible(closeButton_.get()));
    return true;
}

GtkStack* GtkTutorialView::animatedImageView(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= static_cast<int>(animatedImageViews_.size()))
        return nullptr;
    return animatedImageViews_[pageIndex].get();
}

void GtkTutorialView::setPageControl(int currentPage, int numberOfPages)
{
    if (!pageControl_ || !GTK_IS_BOX(pageControl_.get()))
        return;
    if (static_cast<int>(pageDots_.size()) != numberOfPages)
        rebuildPageDots(numberOfPages);
    for (int index = 0; index < numberOfPages; ++index) {
        GtkWidget* dot = pageDots_[static_cast<std::size_t>(index)];
        if (index == currentPage)
            gtk_widget_add_css_class(dot, "current-page");
        else
            gtk_widget_remove_css_class(dot, "current-page");
    }
    // Screen readers hear the page in words.
    g_autofree char* description = g_strdup_printf(_("Page %1$d of %2$d"), currentPage + 1, numberOfPages);
    gtk_accessible_update_property(GTK_ACCESSIBLE(pageControl_.get()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   description, -1);
}

IconLayout GtkTutorialView::iconLayout() const
{
    if (!iconImageView_)
        return {};
    return IconLayout{static_cast<double>(gtk_widget_get_margin_start(iconImageView_.get())),
                      static_cast<double>(gtk_image_get_pixel_size(GTK_IMAGE(iconImageView_.get())))};
}

void GtkTutorialView::setIconLayout(const IconLayout& layout)
{
    if (!iconImageView_)
        return;
    gtk_widget_set_margin_start(iconImageView_.get(), static_cast<int>(std::lround(layout.leading)));
    gtk_image_set_pixel_size(GTK_IMAGE(iconImageView_.get()), static_cast<int>(std::lround(layout.height)));
}

void GtkTutorialView::setIconHidden(bool hidden)
{
    if (iconImageView_)
        gtk_widget_set_visible(iconImageView_.get(), !hidden);
}

void GtkTutorialView::setCloseButtonHidden(bool hidden)
{
    if (!closeButton_)
        return;
    for (GtkWidget* page = closeButton_.get(); page; page = gtk_widget_get_parent(page)) {
        if (gtk_widget_get_parent(page) == GTK_WIDGET(contentScrollView_.get())) {
            if (GTK_IS_SCROLLED_WINDOW(page))
                gtk_widget_set_can_focus(page, !hidden);
            break;
        }
    }
    if (GtkWidget* parent = gtk_widget_get_parent(closeButton_.get()); parent && GTK_IS_REVEALER(parent))
        gtk_revealer_set_reveal_child(GTK_REVEALER(parent), !hidden);
    else
        gtk_widget_set_visible(closeButton_.get(), !hidden);
}

GdkPaintable* GtkTutorialView::image(const std::string& name)
{
    auto found = images_.find(name);
    if (found == images_.end()) {
        const std::string path = appResourcePath("images", name + ".svg");
        GdkTexture* texture = nullptr;
        if (g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr))
            texture = gdk_texture_new_from_resource(path.c_str());
        found = images_.emplace(name, GObjectPtr<GdkTexture>::adopt(texture)).first;
    }
    return found->second ? GDK_PAINTABLE(found->second.get()) : nullptr;
}

void GtkTutorialView::crossDissolveImage(int pageIndex, const std::string& imageName,
                                         std::chrono::milliseconds duration)
{
    GtkStack* stack = animatedImageView(pageIndex);
    GdkPaintable* paintable = image(imageName);
    if (!stack || !paintable)
        return;
    // The stack holds two pictures: the hidden one takes the new image and fades in over the other.
    GtkWidget* shown = gtk_stack_get_visible_child(stack);
    GtkWidget* next = nullptr;
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(stack)); child; child = gtk_widget_get_next_sibling(child)) {
        if (child != shown && GTK_IS_PICTURE(child))
            next = child;
    }
    if (!next) {
        next = gtk_picture_new();
        gtk_picture_set_content_fit(GTK_PICTURE(next), GTK_CONTENT_FIT_CONTAIN);
        gtk_stack_add_child(stack, next);
    }
    gtk_picture_set_paintable(GTK_PICTURE(next), paintable);
    // Only the page in view (or coming into view) fades; a page out of view takes its next picture
    // at once, so that it draws no frames nobody sees.
    const double position = contentScrollView_ ? adw_carousel_get_position(contentScrollView_.get()) : 0;
    const bool inView = gtk_widget_get_mapped(GTK_WIDGET(stack)) && std::abs(position - pageIndex) < 1.0;
    gtk_stack_set_transition_type(stack, inView ? GTK_STACK_TRANSITION_TYPE_CROSSFADE : GTK_STACK_TRANSITION_TYPE_NONE);
    gtk_stack_set_transition_duration(stack, static_cast<guint>(duration.count()));
    gtk_stack_set_visible_child(stack, next);
}

}  // namespace quorvilander::linux_host
