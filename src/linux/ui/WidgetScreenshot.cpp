#include "linux/ui/WidgetScreenshot.h"

#include <memory>

namespace quorvilander::linux_host {

namespace {

// What GTK kept of the widget's last paint, as drawing; it draws nothing when a redraw has been
// queued since.
GObjectPtr<GdkPaintable> lastPaintedImage(GtkWidget* widget)
{
    GdkPaintable* live = gtk_widget_paintable_new(widget);
    auto still = GObjectPtr<GdkPaintable>::adopt(gdk_paintable_get_current_image(live));
    g_object_unref(live);
    return still;
}

// The image drawn at the size; none when it draws nothing.
GskRenderNode* nodeOf(GdkPaintable* image, int width, int height)
{
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(image, snapshot, width, height);
    return gtk_snapshot_free_to_node(snapshot);
}

// Draws the widget now, as its parent would, moved so that its top left corner is at the origin.
GskRenderNode* freshNode(GtkWidget* widget)
{
    GtkSnapshot* snapshot = gtk_snapshot_new();
    if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
        graphene_point_t origin;
        if (gtk_widget_compute_point(widget, parent, graphene_point_zero(), &origin)) {
            const graphene_point_t back = GRAPHENE_POINT_INIT(-origin.x, -origin.y);
            gtk_snapshot_translate(snapshot, &back);
            gtk_widget_snapshot_child(parent, widget, snapshot);
        }
    } else {
        // A window has no parent to draw it: its class draws what it holds.
        GTK_WIDGET_GET_CLASS(widget)->snapshot(widget, snapshot);
    }
    return gtk_snapshot_free_to_node(snapshot);
}

}  // namespace

GObjectPtr<GdkTexture> renderWidget(GtkWidget* widget, double scale)
{
    GtkNative* native = gtk_widget_get_native(widget);
    if (!native || !gtk_widget_get_mapped(widget) || !(scale > 0))
        return {};
    GskRenderer* renderer = gtk_native_get_renderer(native);
    const int width = gtk_widget_get_width(widget);
    const int height = gtk_widget_get_height(widget);
    if (!renderer || width <= 0 || height <= 0)
        return {};

    GskRenderNode* node = nodeOf(lastPaintedImage(widget).get(), width, height);
    if (!node)
        node = freshNode(widget);
    if (!node)
        return {};
    if (scale != 1.0) {
        GskTransform* scaling = gsk_transform_scale(nullptr, static_cast<float>(scale), static_cast<float>(scale));
        GskRenderNode* scaled = gsk_transform_node_new(node, scaling);
        gsk_transform_unref(scaling);
        gsk_render_node_unref(node);
        node = scaled;
    }
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width * scale), static_cast<float>(height * scale));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    return GObjectPtr<GdkTexture>::adopt(texture);
}

GObjectPtr<GdkPaintable> stillImageOf(GtkWidget* widget)
{
    if (!widget || !gtk_widget_get_mapped(widget) || gtk_widget_get_width(widget) <= 0 || gtk_widget_get_height(widget) <= 0)
        return {};
    // The last paint's drawing, kept as drawing (sharp at any scale) when GTK still holds it.
    auto still = lastPaintedImage(widget);
    if (GskRenderNode* drawn = nodeOf(still.get(), gtk_widget_get_width(widget), gtk_widget_get_height(widget))) {
        gsk_render_node_unref(drawn);
        return still;
    }
    // A redraw is pending: draw it now, at the screen's scale.
    auto texture = renderWidget(widget, gtk_widget_get_scale_factor(widget));
    if (!texture)
        return {};
    return GObjectPtr<GdkPaintable>::retain(GDK_PAINTABLE(texture.get()));
}

void afterNextPaint(GtkWidget* widget, std::function<void()> atPaint, std::function<void()> later)
{
    struct Pending {
        GObjectPtr<GdkFrameClock> clock;
        gulong handler = 0;
        std::function<void()> atPaint;
        std::function<void()> later;
    };
    static constexpr auto runLater = [](Pending* pending) {
        // From the main loop, not from inside the paint: `later` may quit the app.
        g_idle_add_once(+[](gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            if (pending->later)
                pending->later();
        }, pending);
    };
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    auto* pending = new Pending{GObjectPtr<GdkFrameClock>::retain(clock), 0, std::move(atPaint), std::move(later)};
    if (!clock) {
        runLater(pending);
        return;
    }
    pending->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* clock, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        g_signal_handler_disconnect(clock, pending->handler);
        if (pending->atPaint)
            pending->atPaint();
        runLater(pending);
    }), pending);
    gtk_widget_queue_draw(widget);
}

void renderWidgetAfterNextPaint(GtkWidget* widget, std::function<void(GObjectPtr<GdkTexture>)> done)
{
    auto picture = std::make_shared<GObjectPtr<GdkTexture>>();
    auto kept = GObjectPtr<GtkWidget>::retain(widget);
    afterNextPaint(
        widget, [picture, kept] { *picture = renderWidget(kept.get()); },
        [picture, done = std::move(done)] { done(std::move(*picture)); });
}

bool savePng(GdkTexture* texture, const std::string& path)
{
    return texture && gdk_texture_save_to_png(texture, path.c_str());
}

}  // namespace quorvilander::linux_host
