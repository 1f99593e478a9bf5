/*
 * Implements a one-child widget that draws two layers of a screen transition: an optional still
 * image of the previous screen (outgoing) and the live child (incoming). Each layer is offset by a
 * fraction of the bin's size and faded by the current TransitionFrame. The child's offset is
 * applied as a transform on its allocation, while the outgoing image is only translated in the
 * snapshot. Setting the frame queues both allocation and drawing; dispose releases the child and
 * the image. detachFromParent and transitionBinSetChild work together so that a widget can move
 * between bins, stacks and boxes.
 */
#include "linux/ui/TransitionBin.h"

#include "linux/services/GObjectPtr.h"

namespace quorvilander::linux_host {
namespace {

struct _QvTransitionBin {
    GtkWidget parent_instance;
    GtkWidget* child;
    GdkPaintable* outgoing;
    // Offsets are fractions of the bin's size: an x of 1 moves a layer one full width to the
    // right.
    TransitionFrame frame;
    gboolean opaque;
};

G_DECLARE_FINAL_TYPE(QvTransitionBin, qv_transition_bin, QV, TRANSITION_BIN, GtkWidget)
G_DEFINE_FINAL_TYPE(QvTransitionBin, qv_transition_bin, GTK_TYPE_WIDGET)

void qv_transition_bin_measure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum,
                               int* natural, int* minimumBaseline, int* naturalBaseline)
{
    auto* self = QV_TRANSITION_BIN(widget);
    *minimum = *natural = 0;
    *minimumBaseline = *naturalBaseline = -1;
    // A hidden child, or none, leaves the bin measuring zero.
    if (self->child && gtk_widget_should_layout(self->child))
        gtk_widget_measure(self->child, orientation, forSize, minimum, natural, nullptr, nullptr);
}

void qv_transition_bin_size_allocate(GtkWidget* widget, int width, int height, int baseline)
{
    auto* self = QV_TRANSITION_BIN(widget);
    if (!self->child || !gtk_widget_should_layout(self->child))
        return;
    // With a width of 400 and incoming.x of -0.5, the child gets the bin's full size and is
    // shifted 200 pixels left; the overflow set in init clips the part outside.
    graphene_point_t offset = GRAPHENE_POINT_INIT(static_cast<float>(self->frame.incoming.x * width),
                                                  static_cast<float>(self->frame.incoming.y * height));
    gtk_widget_allocate(self->child, width, height, baseline, gsk_transform_translate(nullptr, &offset));
}

void appendBackground(GtkWidget* widget, GtkSnapshot* snapshot, const graphene_rect_t& bounds)
{
    // Starts as white, which is drawn unless the style lookup fills in window_bg_color.
    GdkRGBA color = {1, 1, 1, 1};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_lookup_color(gtk_widget_get_style_context(widget), "window_bg_color", &color);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_snapshot_append_color(snapshot, &color, &bounds);
}

void qv_transition_bin_snapshot(GtkWidget* widget, GtkSnapshot* snapshot)
{
    auto* self = QV_TRANSITION_BIN(widget);
    const float width = static_cast<float>(gtk_widget_get_width(widget));
    const float height = static_cast<float>(gtk_widget_get_height(widget));

    if (self->outgoing) {
        const auto& layer = self->frame.outgoing;
        // save and restore keep the translation to the outgoing layer, so the incoming layer
        // starts again from the bin's own origin.
        gtk_snapshot_save(snapshot);
        graphene_point_t offset = GRAPHENE_POINT_INIT(static_cast<float>(layer.x) * width,
                                                      static_cast<float>(layer.y) * height);
        gtk_snapshot_translate(snapshot, &offset);
        gtk_snapshot_push_opacity(snapshot, layer.opacity);
        // The background is drawn inside the opacity group, so it fades together with the image.
        if (self->opaque)
            appendBackground(widget, snapshot, GRAPHENE_RECT_INIT(0, 0, width, height));
        gdk_paintable_snapshot(self->outgoing, snapshot, width, height);
        gtk_snapshot_pop(snapshot);
        gtk_snapshot_restore(snapshot);
    }

    const auto& layer = self->frame.incoming;
    // The child is already offset by its allocation, so only the background rectangle is moved
    // here to match it.
    gtk_snapshot_push_opacity(snapshot, layer.opacity);
    if (self->opaque) {
        const auto rect = GRAPHENE_RECT_INIT(static_cast<float>(layer.x) * width, static_cast<float>(layer.y) * height,
                                             width, height);
        appendBackground(widget, snapshot, rect);
    }
    if (self->child)
        gtk_widget_snapshot_child(widget, self->child, snapshot);
    gtk_snapshot_pop(snapshot);
}

void qv_transition_bin_dispose(GObject* object)
{
    auto* self = QV_TRANSITION_BIN(object);
    // The child is unparented rather than unreferenced, because its parent link holds its
    // reference.
    g_clear_pointer(&self->child, gtk_widget_unparent);
    g_clear_object(&self->outgoing);
    G_OBJECT_CLASS(qv_transition_bin_parent_class)->dispose(object);
}

void qv_transition_bin_class_init(QvTransitionBinClass* klass)
{
    G_OBJECT_CLASS(klass)->dispose = qv_transition_bin_dispose;
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->measure = qv_transition_bin_measure;
    widgetClass->size_allocate = qv_transition_bin_size_allocate;
    widgetClass->snapshot = qv_transition_bin_snapshot;
}

void qv_transition_bin_init(QvTransitionBin* self)
{
    self->child = nullptr;
    self->outgoing = nullptr;
    // GObject zero-fills the instance without running C++ constructors, so the frame is built in
    // place to get TransitionFrame's default values.
    new (&self->frame) TransitionFrame();
    self->opaque = TRUE;
    gtk_widget_set_overflow(GTK_WIDGET(self), GTK_OVERFLOW_HIDDEN);
}

}  // namespace

GtkWidget* transitionBinNew()
{
    return GTK_WIDGET(g_object_new(qv_transition_bin_get_type(), nullptr));
}

bool isTransitionBin(GtkWidget* widget)
{
    return widget && QV_IS_TRANSITION_BIN(widget);
}

void transitionBinSetChild(GtkWidget* bin, GtkWidget* child)
{
    auto* self = QV_TRANSITION_BIN(bin);
    // Setting the current child again does nothing, so the child is not needlessly unparented and
    // parented again.
    if (self->child == child)
        return;
    // Held while it moves from wherever it was.
    auto moving = GObjectPtr<GtkWidget>::retain(child);
    if (child)
        detachFromParent(child);
    // The old child is unparented only after the new one has left its old parent. That parent
    // cannot be this bin, since the new child would then be the current one and the call would
    // have returned.
    g_clear_pointer(&self->child, gtk_widget_unparent);
    if (child) {
        self->child = child;
        gtk_widget_set_parent(child, bin);
    }
    gtk_widget_queue_resize(bin);
}

GtkWidget* transitionBinGetChild(GtkWidget* bin)
{
    return QV_TRANSITION_BIN(bin)->child;
}

void transitionBinSetOutgoing(GtkWidget* bin, GdkPaintable* image)
{
    auto* self = QV_TRANSITION_BIN(bin);
    // The new image is referenced before the old one is released, so passing the current image
    // again keeps it alive.
    if (image)
        g_object_ref(image);
    g_clear_object(&self->outgoing);
    self->outgoing = image;
    gtk_widget_queue_draw(bin);
}

GdkPaintable* transitionBinGetOutgoing(GtkWidget* bin)
{
    return QV_TRANSITION_BIN(bin)->outgoing;
}

void transitionBinSetFrame(GtkWidget* bin, const TransitionFrame& frame)
{
    auto* self = QV_TRANSITION_BIN(bin);
    self->frame = frame;
    // The child's offset lives in its allocation, so a new frame needs a new allocation as well as
    // a redraw.
    gtk_widget_queue_allocate(bin);
    gtk_widget_queue_draw(bin);
}

TransitionFrame transitionBinGetFrame(GtkWidget* bin)
{
    return QV_TRANSITION_BIN(bin)->frame;
}

void transitionBinSetOpaque(GtkWidget* bin, bool opaque)
{
    QV_TRANSITION_BIN(bin)->opaque = opaque;
    gtk_widget_queue_draw(bin);
}

void detachFromParent(GtkWidget* widget)
{
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent)
        return;
    // A bin is emptied through its own setter so that its child pointer is cleared too. Stacks and
    // boxes get their own removal calls, and any other parent is dropped with a plain unparent.
    if (isTransitionBin(parent))
        transitionBinSetChild(parent, nullptr);
    else if (GTK_IS_STACK(parent))
        gtk_stack_remove(GTK_STACK(parent), widget);
    else if (GTK_IS_BOX(parent))
        gtk_box_remove(GTK_BOX(parent), widget);
    else
        gtk_widget_unparent(widget);
}

}  // namespace quorvilander::linux_host
