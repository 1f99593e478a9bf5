/*
 * Renders a realized widget's current drawing into a texture and, on request, into a PNG file.
 * renderWidget records the widget into a render node through a widget paintable, then has the
 * renderer of the widget's native surface draw that node. saveWidgetScreenshot writes the
 * resulting texture.
 */
#include "linux/WidgetScreenshot.h"

namespace quorvilander::linux_host {

GObjectPtr<GdkTexture> renderWidget(GtkWidget* widget)
{
    GtkNative* native = gtk_widget_get_native(widget);
    if (!native || !gtk_widget_get_realized(widget))
        return {};
    GskRenderer* renderer = gtk_native_get_renderer(native);
    const int width = gtk_widget_get_width(widget);
    const int height = gtk_widget_get_height(widget);
    if (!renderer || width <= 0 || height <= 0)
        return {};

    GdkPaintable* paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (!node)
        return {};

    // The bounds start at the widget's own origin, so a 300x200 widget is drawn from 0,0 to
    // 300,200 wherever it sits in the window.
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    return GObjectPtr<GdkTexture>::adopt(texture);
}

bool saveWidgetScreenshot(GtkWidget* widget, const std::string& path)
{
    auto texture = renderWidget(widget);
    return texture && gdk_texture_save_to_png(texture.get(), path.c_str());
}

}  // namespace quorvilander::linux_host
