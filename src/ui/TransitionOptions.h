#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace quorvilander {

class ViewController;

struct RgbaColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const RgbaColor&, const RgbaColor&) = default;
};

// What is shown behind the window while a root transition runs: a solid colour, or a screen of
// its own.
struct TransitionSolidColor {
    RgbaColor color;
};
struct TransitionCustomView {
    std::shared_ptr<ViewController> view;
};

// How the window's root screen is replaced.
struct TransitionOptions {
    enum class Direction { fade, toTop, toBottom, toLeft, toRight };
    enum class Curve { linear, easeIn, easeOut, easeInOut };
    using Background = std::variant<TransitionSolidColor, TransitionCustomView>;

    double duration = 0.2;
    Direction direction = Direction::toRight;
    Curve style = Curve::linear;
    std::optional<Background> background;

    TransitionOptions() = default;
    TransitionOptions(Direction direction, Curve style)
        : direction(direction), style(style)
    {
    }
    TransitionOptions(double duration, Direction direction, Curve style, std::optional<Background> background)
        : duration(duration), direction(direction), style(style), background(std::move(background))
    {
    }
};

// The standard cubic timing curves: control points (x1, y1, x2, y2) of the Bezier from (0,0) to (1,1).
std::array<double, 4> controlPoints(TransitionOptions::Curve curve);
// The curve's progress (0..1) at the given fraction of the duration (0..1).
double curveProgress(TransitionOptions::Curve curve, double time);

// Where the two roots are drawn at one moment of a transition. Offsets are fractions of the
// window's width (x, positive to the right) and height (y, positive downwards).
struct TransitionFrame {
    struct Layer {
        double x = 0, y = 0, opacity = 1;
        friend bool operator==(const Layer&, const Layer&) = default;
    };
    Layer incoming;
    Layer outgoing;
    friend bool operator==(const TransitionFrame&, const TransitionFrame&) = default;
};

// The frame at `progress` (the curve's output, 0..1). A fade cross-dissolves the two roots; a push
// moves both together, the new root entering from the side the direction names (toRight enters
// from the right edge, toTop from the top edge) while the old one leaves by the opposite side.
TransitionFrame transitionFrame(TransitionOptions::Direction direction, double progress);

// How long the background of a transition stays behind the window: one second plus the duration.
std::chrono::milliseconds transitionBackgroundLifetime(const TransitionOptions& options);

}  // namespace quorvilander
