/*
 * Defines two widget types for tab cards and a layout manager for their grid. QvSquareBin uses
 * height-for-width sizing, so its height equals the width it is offered, bounded by
 * squareBinMinimumSide and its natural side, and it gives that whole area to its one child.
 * QvSnapshotView draws its paintable at the rect snapshotContentRect picks, or a faint
 * placeholder, under a rounded clip when asked or when it has no picture. The grid frame reads a
 * card side stored as object data and narrows its flow box child to whole columns, centred.
 * Layouts can name the types only after ensureTabCardWidgetTypes().
 */
#include "linux/screens/TabCardWidgets.h"

#include <algorithm>

namespace quorvilander::linux_host {
namespace {

// The square around a card.

struct _QvSquareBin {
    GtkWidget parent_instance;
    // The one child, parented to the bin; it is unparented when replaced or in dispose.
    GtkWidget* child;
    // The side asked for when there is room; values below squareBinMinimumSide act as the minimum.
    int naturalSide;
};

void qv_square_bin_buildable_init(GtkBuildableIface* iface);

G_DECLARE_FINAL_TYPE(QvSquareBin, qv_square_bin, QV, SQUARE_BIN, GtkWidget)
G_DEFINE_FINAL_TYPE_WITH_CODE(QvSquareBin, qv_square_bin, GTK_TYPE_WIDGET,
                              G_IMPLEMENT_INTERFACE(GTK_TYPE_BUILDABLE, qv_square_bin_buildable_init))

GtkSizeRequestMode qv_square_bin_get_request_mode(GtkWidget*)
{
    // Height-for-width sizing means the vertical measure is told the width the bin will get, so it
    // can answer with the same number.
    return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void qv_square_bin_measure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                           int* minimumBaseline, int* naturalBaseline)
{
    auto* self = QV_SQUARE_BIN(widget);
    const int naturalSide = std::max(self->naturalSide, squareBinMinimumSide);
    *minimumBaseline = *naturalBaseline = -1;
    // Horizontally it needs 120 and would like its natural side. Vertically, with a natural side
    // of 200, a width of 300 gives 200, 150 gives 150, 80 gives 120 and no width (-1) gives 200,
    // with minimum and natural equal.
    if (orientation == GTK_ORIENTATION_HORIZONTAL) {
        *minimum = squareBinMinimumSide;
        *natural = naturalSide;
        return;
    }
    // As high as wide; a width beyond the natural side is not taken (the bin is centred in it).
    const int side = forSize < 0 ? naturalSide : std::clamp(forSize, squareBinMinimumSide, naturalSide);
    *minimum = *natural = side;
}

void qv_square_bin_size_allocate(GtkWidget* widget, int width, int height, int baseline)
{
    auto* self = QV_SQUARE_BIN(widget);
    // The child fills the whole square; a child that should not be laid out, such as a hidden one,
    // gets no allocation.
    if (self->child && gtk_widget_should_layout(self->child))
        gtk_widget_allocate(self->child, width, height, baseline, nullptr);
}

void qv_square_bin_dispose(GObject* object)
{
    // The child is unparented and nulled before chaining up.
    g_clear_pointer(&QV_SQUARE_BIN(object)->child, gtk_widget_unparent);
    G_OBJECT_CLASS(qv_square_bin_parent_class)->dispose(object);
}

void qv_square_bin_class_init(QvSquareBinClass* klass)
{
    G_OBJECT_CLASS(klass)->dispose = qv_square_bin_dispose;
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->get_request_mode = qv_square_bin_get_request_mode;
    widgetClass->measure = qv_square_bin_measure;
    widgetClass->size_allocate = qv_square_bin_size_allocate;
    // "tabcard" is the node that the card's setCornerRadius CSS rule targets.
    gtk_widget_class_set_css_name(widgetClass, "tabcard");
}

void qv_square_bin_init(QvSquareBin* self)
{
    self->child = nullptr;
    self->naturalSide = squareBinMinimumSide;
    // Children are clipped to the bin's area.
    gtk_widget_set_overflow(GTK_WIDGET(self), GTK_OVERFLOW_HIDDEN);
}

// Set once in the interface init, so non-widget children still reach the parent type's buildable
// handling.
GtkBuildableIface* squareBinParentBuildable = nullptr;

// GtkBuilder puts a layout's <child> into the bin; everything else is the widget's as usual.
void qv_square_bin_buildable_add_child(GtkBuildable* buildable, GtkBuilder* builder, GObject* child, const char* type)
{
    // Each widget child goes through squareBinSetChild, so a second <child> widget replaces and
    // unparents the first.
    if (GTK_IS_WIDGET(child))
        squareBinSetChild(GTK_WIDGET(buildable), GTK_WIDGET(child));
    else
        squareBinParentBuildable->add_child(buildable, builder, child, type);
}

void qv_square_bin_buildable_init(GtkBuildableIface* iface)
{
    squareBinParentBuildable = static_cast<GtkBuildableIface*>(g_type_interface_peek_parent(iface));
    iface->add_child = qv_square_bin_buildable_add_child;
}

// The picture of a card.

struct _QvSnapshotView {
    GtkWidget parent_instance;
    // An owned reference set through g_set_object; its invalidate signals are connected with the
    // view as data.
    GdkPaintable* paintable;
    SnapshotContentMode contentMode;
    double cornerRadius;
    gboolean clipsToBounds;
};

G_DECLARE_FINAL_TYPE(QvSnapshotView, qv_snapshot_view, QV, SNAPSHOT_VIEW, GtkWidget)
G_DEFINE_FINAL_TYPE(QvSnapshotView, qv_snapshot_view, GTK_TYPE_WIDGET)

void qv_snapshot_view_measure(GtkWidget*, GtkOrientation, int, int* minimum, int* natural, int* minimumBaseline,
                              int* naturalBaseline)
{
    // It takes whatever room the layout gives it.
    *minimum = *natural = 0;
    *minimumBaseline = *naturalBaseline = -1;
}

void appendPlaceholder(GtkWidget* widget, GtkSnapshot* snapshot, const graphene_rect_t& bounds)
{
    GdkRGBA color = {0.5, 0.5, 0.5, 1};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_get_color(gtk_widget_get_style_context(widget), &color);
    G_GNUC_END_IGNORE_DEPRECATIONS
    color.alpha *= 0.08f;
    gtk_snapshot_append_color(snapshot, &color, &bounds);
}

void qv_snapshot_view_snapshot(GtkWidget* widget, GtkSnapshot* snapshot)
{
    auto* self = QV_SNAPSHOT_VIEW(widget);
    const double width = gtk_widget_get_width(widget);
    const double height = gtk_widget_get_height(widget);
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    // With no paintable the clip is pushed whatever clipsToBounds says, so the placeholder keeps
    // the rounded shape.
    const bool clips = self->clipsToBounds || !self->paintable;
    if (clips) {
        GskRoundedRect rounded;
        gsk_rounded_rect_init_from_rect(&rounded, &bounds, static_cast<float>(self->cornerRadius));
        gtk_snapshot_push_rounded_clip(snapshot, &rounded);
    }
    // A picture still to come (it has no size yet) shows as the placeholder.
    if (!self->paintable || gdk_paintable_get_intrinsic_width(self->paintable) <= 0 ||
        gdk_paintable_get_intrinsic_height(self->paintable) <= 0) {
        appendPlaceholder(widget, snapshot, bounds);
    } else {
        // In the fill modes drawn can start at a negative offset. The translation moves the origin
        // there, and save/restore keeps that translation from affecting what follows, such as the
        // clip pop.
        const graphene_rect_t drawn = snapshotContentRect(
            self->contentMode, width, height, gdk_paintable_get_intrinsic_width(self->paintable),
            gdk_paintable_get_intrinsic_height(self->paintable));
        gtk_snapshot_save(snapshot);
        gtk_snapshot_translate(snapshot, &drawn.origin);
        gdk_paintable_snapshot(self->paintable, snapshot, drawn.size.width, drawn.size.height);
        gtk_snapshot_restore(snapshot);
    }
    // Pops only the clip pushed above, so pushes and pops stay paired.
    if (clips)
        gtk_snapshot_pop(snapshot);
}

void qv_snapshot_view_dispose(GObject* object)
{
    // The handlers connected in snapshotViewSetPaintable carry the view as data. They are removed
    // before the reference is dropped, so the paintable cannot call back into a disposed view.
    if (GdkPaintable* paintable = QV_SNAPSHOT_VIEW(object)->paintable)
        g_signal_handlers_disconnect_by_data(paintable, object);
    g_clear_object(&QV_SNAPSHOT_VIEW(object)->paintable);
    G_OBJECT_CLASS(qv_snapshot_view_parent_class)->dispose(object);
}

void qv_snapshot_view_class_init(QvSnapshotViewClass* klass)
{
    G_OBJECT_CLASS(klass)->dispose = qv_snapshot_view_dispose;
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->measure = qv_snapshot_view_measure;
    widgetClass->snapshot = qv_snapshot_view_snapshot;
    gtk_widget_class_set_css_name(widgetClass, "snapshotview");
    // Exposed to assistive technology as an image.
    gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_IMG);
}

void qv_snapshot_view_init(QvSnapshotView* self)
{
    self->paintable = nullptr;
    self->contentMode = SnapshotContentMode::scaleToFill;
    self->cornerRadius = 0;
    self->clipsToBounds = FALSE;
}

// The grid's frame.

constexpr const char* cardSideKey = "quorvilander-card-side";

GtkWidget* frameChild(GtkWidget* frame)
{
    GtkWidget* child = gtk_widget_get_first_child(frame);
    // Only the first child counts, and a child that should not be laid out counts as none.
    return child && gtk_widget_should_layout(child) ? child : nullptr;
}

GtkSizeRequestMode tabGridFrameRequestMode(GtkWidget*)
{
    return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void tabGridFrameMeasure(GtkWidget* frame, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                         int* minimumBaseline, int* naturalBaseline)
{
    *minimum = *natural = 0;
    *minimumBaseline = *naturalBaseline = -1;
    GtkWidget* child = frameChild(frame);
    if (!child)
        return;
    // The child's height is asked for at the width it will be allocated, not at the frame's full
    // width.
    if (orientation == GTK_ORIENTATION_VERTICAL && forSize >= 0)
        forSize = tabGridFrameFittedWidth(frame, forSize);
    gtk_widget_measure(child, orientation, forSize, minimum, natural, nullptr, nullptr);
}

void tabGridFrameAllocate(GtkWidget* frame, int width, int height, int baseline)
{
    GtkWidget* child = frameChild(frame);
    if (!child)
        return;
    int minimumWidth = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimumWidth, nullptr, nullptr, nullptr);
    // The fitted width never drops below the child's minimum width unless the frame itself is
    // narrower, in which case the child gets the whole width.
    const int fitted = std::max(tabGridFrameFittedWidth(frame, width), std::min(minimumWidth, width));
    // Centred: a width of 1000 with 872 fitted places the child at x 64.
    const GtkAllocation allocation = {(width - fitted) / 2, 0, fitted, height};
    gtk_widget_size_allocate(child, &allocation, baseline);
}

}  // namespace

void tabGridFrameInstall(GtkWidget* frame)
{
    gtk_widget_set_layout_manager(
        frame, gtk_custom_layout_new(tabGridFrameRequestMode, tabGridFrameMeasure, tabGridFrameAllocate));
}

void tabGridFrameSetCardSide(GtkWidget* frame, int side)
{
    // The side is kept as an integer inside the object-data pointer. Absent data reads as 0, which
    // tabGridFrameFittedWidth treats as no side. An unchanged side skips the resize.
    if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(frame), cardSideKey)) == side)
        return;
    g_object_set_data(G_OBJECT(frame), cardSideKey, GINT_TO_POINTER(side));
    gtk_widget_queue_resize(frame);
}

int tabGridFrameFittedWidth(GtkWidget* frame, int width)
{
    GtkWidget* child = frameChild(frame);
    const int side = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(frame), cardSideKey));
    // Without a visible flow box child or a positive side, the frame passes the whole width
    // through.
    if (!child || !GTK_IS_FLOW_BOX(child) || side <= 0)
        return width;
    const int margins = gtk_widget_get_margin_start(child) + gtk_widget_get_margin_end(child);
    const int spacing = static_cast<int>(gtk_flow_box_get_column_spacing(GTK_FLOW_BOX(child)));
    const int inner = width - margins;
    // Example: width 1000, margins 12 and 12, spacing 16 and side 200 give inner 976 and columns
    // (976+16)/216 = 4. That is 4×200+3×16 = 848, so 872 with margins.
    const int columns = std::max(1, (inner + spacing) / (side + spacing));
    // When even one card is wider than inner, the single column is capped at inner: side 300 with
    // inner 250 gives 250 plus margins.
    return std::min(inner, columns * side + (columns - 1) * spacing) + margins;
}

void ensureTabCardWidgetTypes()
{
    // Registering the types lets GtkBuilder resolve "QvSquareBin" and "QvSnapshotView" by name.
    g_type_ensure(qv_square_bin_get_type());
    g_type_ensure(qv_snapshot_view_get_type());
}

GtkWidget* squareBinNew()
{
    return GTK_WIDGET(g_object_new(qv_square_bin_get_type(), nullptr));
}

bool isSquareBin(GtkWidget* widget)
{
    return widget && QV_IS_SQUARE_BIN(widget);
}

void squareBinSetChild(GtkWidget* bin, GtkWidget* child)
{
    auto* self = QV_SQUARE_BIN(bin);
    // Setting the current child again does nothing. Otherwise the old child is unparented and a
    // non-null new one is parented, so passing null empties the bin.
    if (self->child == child)
        return;
    g_clear_pointer(&self->child, gtk_widget_unparent);
    if (child) {
        self->child = child;
        gtk_widget_set_parent(child, bin);
    }
}

GtkWidget* squareBinGetChild(GtkWidget* bin)
{
    return QV_SQUARE_BIN(bin)->child;
}

void squareBinSetNaturalSide(GtkWidget* bin, int side)
{
    auto* self = QV_SQUARE_BIN(bin);
    if (self->naturalSide == side)
        return;
    self->naturalSide = side;
    gtk_widget_queue_resize(bin);
}

int squareBinGetNaturalSide(GtkWidget* bin)
{
    return QV_SQUARE_BIN(bin)->naturalSide;
}

GtkWidget* snapshotViewNew()
{
    return GTK_WIDGET(g_object_new(qv_snapshot_view_get_type(), nullptr));
}

bool isSnapshotView(GtkWidget* widget)
{
    return widget && QV_IS_SNAPSHOT_VIEW(widget);
}

void snapshotViewSetPaintable(GtkWidget* view, GdkPaintable* paintable)
{
    auto* self = QV_SNAPSHOT_VIEW(view);
    if (self->paintable == paintable)
        return;
    if (self->paintable)
        g_signal_handlers_disconnect_by_data(self->paintable, view);
    g_set_object(&self->paintable, paintable);
    if (paintable) {
        // A size change needs only a redraw, because the drawn rect is computed at snapshot time
        // and measure ignores the picture.
        g_signal_connect_swapped(paintable, "invalidate-contents", G_CALLBACK(gtk_widget_queue_draw), view);
        g_signal_connect_swapped(paintable, "invalidate-size", G_CALLBACK(gtk_widget_queue_draw), view);
    }
    gtk_widget_queue_draw(view);
}

GdkPaintable* snapshotViewGetPaintable(GtkWidget* view)
{
    return QV_SNAPSHOT_VIEW(view)->paintable;
}

void snapshotViewSetContentMode(GtkWidget* view, SnapshotContentMode mode)
{
    // The setters for content mode, radius and clipping only queue a redraw, since none of them
    // affects measurement.
    QV_SNAPSHOT_VIEW(view)->contentMode = mode;
    gtk_widget_queue_draw(view);
}

SnapshotContentMode snapshotViewGetContentMode(GtkWidget* view)
{
    return QV_SNAPSHOT_VIEW(view)->contentMode;
}

void snapshotViewSetCornerRadius(GtkWidget* view, double radius)
{
    QV_SNAPSHOT_VIEW(view)->cornerRadius = radius;
    gtk_widget_queue_draw(view);
}

double snapshotViewGetCornerRadius(GtkWidget* view)
{
    return QV_SNAPSHOT_VIEW(view)->cornerRadius;
}

void snapshotViewSetClipsToBounds(GtkWidget* view, bool clips)
{
    QV_SNAPSHOT_VIEW(view)->clipsToBounds = clips;
    gtk_widget_queue_draw(view);
}

bool snapshotViewGetClipsToBounds(GtkWidget* view)
{
    return QV_SNAPSHOT_VIEW(view)->clipsToBounds;
}

graphene_rect_t snapshotContentRect(SnapshotContentMode mode, double boundsWidth, double boundsHeight,
                                    double pictureWidth, double pictureHeight)
{
    // Stretches to the bounds for scaleToFill and for a picture with no size, which avoids
    // dividing by zero.
    if (mode == SnapshotContentMode::scaleToFill || pictureWidth <= 0 || pictureHeight <= 0)
        return GRAPHENE_RECT_INIT(0, 0, static_cast<float>(boundsWidth), static_cast<float>(boundsHeight));
    const double widthScale = boundsWidth / pictureWidth;
    const double heightScale = boundsHeight / pictureHeight;
    const bool fills = mode == SnapshotContentMode::scaleAspectFill || mode == SnapshotContentMode::scaleAspectFillFromTopLeft;
    // Bounds 200×200 and a picture 400×300 give a width scale of 0.5 and a height scale of 0.667.
    // Fit takes 0.5 and draws 200×150 at y 25; fill takes 0.667 and draws about 267×200 at x −33.
    const double scale = fills ? std::max(widthScale, heightScale) : std::min(widthScale, heightScale);
    const double width = pictureWidth * scale;
    const double height = pictureHeight * scale;
    // Top-left fill keeps the origin at 0, so all overflow falls past the right and bottom edges.
    if (mode == SnapshotContentMode::scaleAspectFillFromTopLeft)
        return GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    return GRAPHENE_RECT_INIT(static_cast<float>((boundsWidth - width) / 2), static_cast<float>((boundsHeight - height) / 2),
                              static_cast<float>(width), static_cast<float>(height));
}

}  // namespace quorvilander::linux_host
