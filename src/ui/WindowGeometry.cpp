/*
 * Picks and keeps the main window's size. The first run takes a size from the screen; later runs
 * take the stored size, cut down to fit the screen. keptWindowGeometry reads width, height and
 * maximised state from the PreferencesStore and rejects values it cannot use. keepWindowGeometry
 * writes them back. windowGeometryToOpen takes what was read and falls back to firstWindowGeometry
 * when that is empty.
 */
#include "ui/WindowGeometry.h"

#include <algorithm>
#include <cmath>

#include "storage/PreferencesStore.h"

namespace quorvilander {
namespace {

bool screenKnown(int screenWidth, int screenHeight)
{
    return screenWidth > 0 && screenHeight > 0;
}

}  // namespace

WindowGeometry firstWindowGeometry(int screenWidth, int screenHeight)
{
    // With no usable screen size, the phone size 360x720 is returned as it is, not clipped to
    // anything.
    if (!screenKnown(screenWidth, screenHeight))
        return {phoneWindowWidth, phoneWindowHeight, false};
    // A shorter side under 600 gets the phone size clipped to the screen. For example, 400x800
    // gives 360x720 and 300x500 gives 300x500.
    if (std::min(screenWidth, screenHeight) < phoneScreenShorterSide)
        return {std::min(phoneWindowWidth, screenWidth), std::min(phoneWindowHeight, screenHeight), false};
    // For example, a 1920x1080 screen gives 1344 wide, clamped to 1280. It gives 918 high, which
    // lies inside 720..1000 and the screen. The result is 1280x918, not maximised.
    const int width = static_cast<int>(std::lround(screenWidth * desktopWidthShare));
    const int height = static_cast<int>(std::lround(screenHeight * desktopHeightShare));
    // Never narrower than a phone's window, never wider than the screen.
    return {std::min(std::clamp(width, phoneWindowWidth, desktopMaximumWidth), screenWidth),
            std::min(std::clamp(height, phoneWindowHeight, desktopMaximumHeight), screenHeight), false};
}

WindowGeometry windowGeometryToOpen(const std::optional<WindowGeometry>& kept, int screenWidth, int screenHeight)
{
    if (!kept)
        return firstWindowGeometry(screenWidth, screenHeight);
    WindowGeometry geometry = *kept;
    // On an unknown screen the kept size is used as stored. Otherwise each side is only ever
    // shrunk, and the maximised flag is left as kept.
    if (screenKnown(screenWidth, screenHeight)) {
        geometry.width = std::min(geometry.width, screenWidth);
        geometry.height = std::min(geometry.height, screenHeight);
    }
    return geometry;
}

std::optional<WindowGeometry> keptWindowGeometry(const PreferencesStore& store)
{
    const auto width = store.valueForKey(windowWidthKey);
    const auto height = store.valueForKey(windowHeightKey);
    if (!width || !height || !std::holds_alternative<std::int64_t>(*width) || !std::holds_alternative<std::int64_t>(*height))
        return std::nullopt;
    const std::int64_t storedWidth = std::get<std::int64_t>(*width);
    const std::int64_t storedHeight = std::get<std::int64_t>(*height);
    // A damaged value must not make a window of no size or of an absurd one.
    constexpr std::int64_t largest = 1 << 15;
    // Both sides must lie in 1..32768. Anything else counts as nothing kept, so the caller falls
    // back to a first-run size.
    if (storedWidth <= 0 || storedHeight <= 0 || storedWidth > largest || storedHeight > largest)
        return std::nullopt;
    return WindowGeometry{static_cast<int>(storedWidth), static_cast<int>(storedHeight),
                          store.boolForKey(windowMaximizedKey)};
}

void keepWindowGeometry(PreferencesStore& store, const WindowGeometry& geometry)
{
    // Nothing is written when either side is zero or negative, so the previous run's values stay
    // in the store.
    if (geometry.width <= 0 || geometry.height <= 0)
        return;
    store.setInteger(windowWidthKey, geometry.width);
    store.setInteger(windowHeightKey, geometry.height);
    store.setBool(windowMaximizedKey, geometry.maximized);
}

}  // namespace quorvilander
