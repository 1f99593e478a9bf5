#pragma once

#include <gtk/gtk.h>

namespace quorvilander::linux_host {

// The two widgets a tab card is made of, usable in layouts as "QvSquareBin" and "QvSnapshotView"
// once ensureTabCardWidgetTypes() has run.
void ensureTabCardWidgetTypes();

// A square holding one child: as wide as it is allowed up to its natural side, and exactly as
// high as it is wide. Its CSS name is "tabcard".
GtkWidget* squareBinNew();
bool isSquareBin(GtkWidget* widget);
void squareBinSetChild(GtkWidget* bin, GtkWidget* child);
GtkWidget* squareBinGetChild(GtkWidget* bin);
// The side it asks for when there is room; it never asks for less than `minimum`.
void squareBinSetNaturalSide(GtkWidget* bin, int side);
int squareBinGetNaturalSide(GtkWidget* bin);
inline constexpr int squareBinMinimumSide = 120;

// A picture drawn in one of four ways (how picture views of other platforms call the first
// three): stretched to the bounds, whole inside them, covering them with the overflow cut evenly
// at two edges, or covering them from the top-left corner with the overflow cut at the right and
// bottom edges. Optionally clipped to its bounds with rounded corners. Without a picture it draws
// a faint placeholder in the same shape. A picture that changes is drawn afresh.
enum class SnapshotContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, scaleAspectFillFromTopLeft };
GtkWidget* snapshotViewNew();
bool isSnapshotView(GtkWidget* widget);
void snapshotViewSetPaintable(GtkWidget* view, GdkPaintable* paintable);
GdkPaintable* snapshotViewGetPaintable(GtkWidget* view);
void snapshotViewSetContentMode(GtkWidget* view, SnapshotContentMode mode);
SnapshotContentMode snapshotViewGetContentMode(GtkWidget* view);
void snapshotViewSetCornerRadius(GtkWidget* view, double radius);
double snapshotViewGetCornerRadius(GtkWidget* view);
void snapshotViewSetClipsToBounds(GtkWidget* view, bool clips);
bool snapshotViewGetClipsToBounds(GtkWidget* view);

// Lays out the frame's one child, a flow box of cards of the given side, in only the width of the
// whole columns of cards that fit (with the flow box's margins and column spacing), centred. The
// flow box alone would spread a wide window's spare width as gaps between the columns.
void tabGridFrameInstall(GtkWidget* frame);
void tabGridFrameSetCardSide(GtkWidget* frame, int side);
// The width the frame gives its flow box out of `width`.
int tabGridFrameFittedWidth(GtkWidget* frame, int width);

// Where a picture of that size is drawn in bounds of that size, in the given mode.
graphene_rect_t snapshotContentRect(SnapshotContentMode mode, double boundsWidth, double boundsHeight,
                                    double pictureWidth, double pictureHeight);

}  // namespace quorvilander::linux_host
