#include "linux/screens/GtkTutorialView.h"

#include <cmath>

#include "linux/ui/AppStyle.h"
#include "linux/ui/LayoutResource.h"

namespace quorvilander::linux_host {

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
    if (contentScrollView_)
        positionHandler_ = g_signal_connect(contentScrollView_.get(), "notify::position", G_CALLBACK(positionChanged), this);
}

GtkTutorialView::~GtkTutorialView()
{
    if (positionHandler_)
        g_signal_handler_disconnect(contentScrollView_.get(), positionHandler_);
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
    // The dots draw themselves from the carousel; screen readers hear the page in words.
    if (!pageControl_)
        return;
    g_autofree char* description = g_strdup_printf("Page %d of %d", currentPage + 1, numberOfPages);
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
    gtk_stack_set_transition_type(stack, GTK_STACK_TRANSITION_TYPE_CROSSFADE);
    gtk_stack_set_transition_duration(stack, static_cast<guint>(duration.count()));
    gtk_stack_set_visible_child(stack, next);
}

}  // namespace quorvilander::linux_host
