#pragma once

#include <gtk/gtk.h>

#include "ui/TransitionOptions.h"

namespace quorvilander::linux_host {

// A widget with one child, drawn over the window's background colour, that can be moved and
// faded by a `TransitionFrame`, with an optional still image of the previous child (the outgoing
// layer) drawn beside it. The window host shows its root screen and each modal screen in one.
// Everything outside the widget's bounds is clipped.
GtkWidget* transitionBinNew();
bool isTransitionBin(GtkWidget* widget);

// Replaces the child (nullptr: none). The new child is taken out of any bin that held it.
void transitionBinSetChild(GtkWidget* bin, GtkWidget* child);
GtkWidget* transitionBinGetChild(GtkWidget* bin);

// The still image of the previous child, or nullptr for none. The bin takes its own reference.
void transitionBinSetOutgoing(GtkWidget* bin, GdkPaintable* image);
GdkPaintable* transitionBinGetOutgoing(GtkWidget* bin);

// Where the child (incoming) and the image (outgoing) are drawn.
void transitionBinSetFrame(GtkWidget* bin, const TransitionFrame& frame);
TransitionFrame transitionBinGetFrame(GtkWidget* bin);

// Whether each layer is drawn over the window's background colour, so that it hides what lies
// behind the bin (on by default). A faded layer lets that show through in proportion.
void transitionBinSetOpaque(GtkWidget* bin, bool opaque);

// Takes the widget out of whatever holds it: a transition bin, a stack, or any other parent.
void detachFromParent(GtkWidget* widget);

}  // namespace quorvilander::linux_host
