#pragma once

#include <optional>
#include <string_view>

namespace quorvilander {

class PreferencesStore;

// The size of the app's window and whether it is maximised, in logical pixels. As GNOME apps do,
// the window keeps its size and maximised state between runs; the first run picks a size that
// suits the screen: a phone's size only on a phone-sized screen, a roomy window on a desktop.
struct WindowGeometry {
    int width = 0;
    int height = 0;
    bool maximized = false;
    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// A phone held upright: the size the screens are laid out for.
inline constexpr int phoneWindowWidth = 360;
inline constexpr int phoneWindowHeight = 720;
// A screen whose shorter side is below this is a phone's (the tablet threshold of the idiom).
inline constexpr int phoneScreenShorterSide = 600;
// On a larger screen the first window takes this share of it, within these bounds.
inline constexpr double desktopWidthShare = 0.7;
inline constexpr double desktopHeightShare = 0.85;
inline constexpr int desktopMaximumWidth = 1280;
inline constexpr int desktopMaximumHeight = 1000;

// The preference keys the geometry is kept under.
inline constexpr std::string_view windowWidthKey = "WINDOW_WIDTH";
inline constexpr std::string_view windowHeightKey = "WINDOW_HEIGHT";
inline constexpr std::string_view windowMaximizedKey = "WINDOW_MAXIMIZED";

// The first window on a screen of that size (0 x 0 when the screen is not known).
WindowGeometry firstWindowGeometry(int screenWidth, int screenHeight);

// The geometry to open the window with: the kept one, made to fit the screen (kept on a larger
// screen than this one), else the first one for the screen.
WindowGeometry windowGeometryToOpen(const std::optional<WindowGeometry>& kept, int screenWidth, int screenHeight);

// The kept geometry; nothing when none was kept or what is stored is unusable.
std::optional<WindowGeometry> keptWindowGeometry(const PreferencesStore& store);
// Keeps the geometry for the next run. A size of nothing (a window never shown) is not kept.
void keepWindowGeometry(PreferencesStore& store, const WindowGeometry& geometry);

}  // namespace quorvilander
