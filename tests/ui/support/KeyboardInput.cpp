/*
 * Fakes user input on an X11 display through the XTest extension, so events reach the focused or
 * pointed-at window as a user's would. Each entry point first gets the Xlib display behind the
 * widget's GdkDisplay and returns false when that display is not X11. Clicks and wheel turns go
 * through movePointerOver, which maps a widget point to root-window coordinates and moves the
 * pointer there; the buttons are then pressed where it lands. Every sequence ends with XSync, so
 * the server has the events before the call returns; the main loop still has to run for GTK to
 * handle them.
 */
#include "support/KeyboardInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace quorvilander::testing {
namespace {

Display* xDisplayOf(GtkWidget* widget)
{
    GdkDisplay* display = gtk_widget_get_display(widget);
    // Null for any non-X11 GdkDisplay, such as a Wayland one; every caller treats that as failure.
    return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

}  // namespace

bool focusWindow(GtkWindow* window)
{
    Display* xdisplay = xDisplayOf(GTK_WIDGET(window));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!xdisplay || !surface || !GDK_IS_X11_SURFACE(surface))
        return false;
    // The window is raised, then given the input focus by its X id, with RevertToParent as the
    // fallback when it goes away.
    XRaiseWindow(xdisplay, gdk_x11_surface_get_xid(surface));
    XSetInputFocus(xdisplay, gdk_x11_surface_get_xid(surface), RevertToParent, CurrentTime);
    XSync(xdisplay, False);
    return true;
}

bool typeKeys(GtkWidget* widget, const std::string& accelerator)
{
    Display* xdisplay = xDisplayOf(widget);
    guint keyval = 0;
    GdkModifierType modifiers = GdkModifierType(0);
    // A parse failure or a keyval of 0 ends the call before any key goes down.
    if (!xdisplay || !gtk_accelerator_parse(accelerator.c_str(), &keyval, &modifiers) || keyval == 0)
        return false;
    std::vector<KeyCode> held;
    // Only Control, Shift and Alt are mapped to keys, their left-hand ones; other modifier bits in
    // the accelerator are not pressed.
    const std::pair<GdkModifierType, KeySym> modifierKeys[] = {
        {GDK_CONTROL_MASK, XK_Control_L}, {GDK_SHIFT_MASK, XK_Shift_L}, {GDK_ALT_MASK, XK_Alt_L}};
    for (const auto& [mask, keysym] : modifierKeys)
        if (modifiers & mask)
            held.push_back(XKeysymToKeycode(xdisplay, keysym));
    // The keyval is looked up as an X keysym; 0 means the keymap has no key for it, and the call
    // fails before anything is pressed.
    const KeyCode key = XKeysymToKeycode(xdisplay, keyval);
    if (key == 0)
        return false;
    // E.g. <Control><Shift>o: Control_L and Shift_L go down, o goes down and up, then Shift_L and
    // Control_L come up in reverse order.
    for (KeyCode code : held)
        XTestFakeKeyEvent(xdisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(xdisplay, key, True, CurrentTime);
    XTestFakeKeyEvent(xdisplay, key, False, CurrentTime);
    for (auto code = held.rbegin(); code != held.rend(); ++code)
        XTestFakeKeyEvent(xdisplay, *code, False, CurrentTime);
    XSync(xdisplay, False);
    return true;
}

namespace {

// Moves the pointer of the X display over the point of the widget (its middle when none is given);
// the display, or nullptr when it is not X11 or the widget is not shown in a realized window with
// a size.
Display* movePointerOver(GtkWidget* widget, std::optional<graphene_point_t> point = std::nullopt)
{
    Display* xdisplay = xDisplayOf(widget);
    GtkNative* native = gtk_widget_get_native(widget);
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    if (!xdisplay || !surface || !GDK_IS_X11_SURFACE(surface) || !gtk_widget_is_drawable(widget))
        return nullptr;
    const int width = gtk_widget_get_width(widget);
    const int height = gtk_widget_get_height(widget);
    // Without a point the widget's middle is used, e.g. (50, 20) for a 100 × 40 widget.
    const graphene_point_t middle = point.value_or(GRAPHENE_POINT_INIT(width / 2.0f, height / 2.0f));
    graphene_point_t inNative;
    // A widget with no size, or whose point cannot be mapped into its native, fails here before
    // the pointer moves.
    if (width <= 0 || height <= 0 || !gtk_widget_compute_point(widget, GTK_WIDGET(native), &middle, &inNative))
        return nullptr;
    // The native's widgets start at an offset inside its surface (client-side decorations).
    double surfaceX = 0, surfaceY = 0;
    gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
    const int scale = gdk_surface_get_scale_factor(surface);
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    // Native coordinates plus the surface transform give surface coordinates, scaled to device
    // pixels for X: e.g. (150, 60) with a transform of (10, 10) at scale 2 is (320, 140) in the
    // surface, then translated to the root window.
    XTranslateCoordinates(xdisplay, gdk_x11_surface_get_xid(surface), DefaultRootWindow(xdisplay),
                          static_cast<int>((inNative.x + surfaceX) * scale), static_cast<int>((inNative.y + surfaceY) * scale),
                          &rootX, &rootY, &child);
    // Screen -1 moves the pointer on the current screen, to the root coordinates just computed.
    XTestFakeMotionEvent(xdisplay, -1, rootX, rootY, CurrentTime);
    return xdisplay;
}

}  // namespace

namespace {

// Presses and releases the first button where the pointer is; false without a display.
bool clickWhereThePointerIs(Display* xdisplay)
{
    if (!xdisplay)
        return false;
    // Button 1 goes down and up with no motion in between, a single click.
    XTestFakeButtonEvent(xdisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(xdisplay, 1, False, CurrentTime);
    XSync(xdisplay, False);
    return true;
}

}  // namespace

bool clickWidget(GtkWidget* widget)
{
    return clickWhereThePointerIs(movePointerOver(widget));
}

bool clickWidgetAt(GtkWidget* widget, double x, double y)
{
    return clickWhereThePointerIs(movePointerOver(widget, GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y))));
}

bool turnWheelOver(GtkWidget* widget, int notches)
{
    Display* xdisplay = movePointerOver(widget);
    if (!xdisplay)
        return false;
    // Buttons 4 and 5 are a wheel's notches up and down.
    const unsigned button = notches > 0 ? 5 : 4;
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        XTestFakeButtonEvent(xdisplay, button, True, CurrentTime);
        XTestFakeButtonEvent(xdisplay, button, False, CurrentTime);
    }
    XSync(xdisplay, False);
    return true;
}

}  // namespace quorvilander::testing
