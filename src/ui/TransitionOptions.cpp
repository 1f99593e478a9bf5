#include "ui/TransitionOptions.h"

#include <algorithm>
#include <cmath>

namespace quorvilander {

std::array<double, 4> controlPoints(TransitionOptions::Curve curve)
{
    switch (curve) {
    case TransitionOptions::Curve::linear: return {0.0, 0.0, 1.0, 1.0};
    case TransitionOptions::Curve::easeIn: return {0.42, 0.0, 1.0, 1.0};
    case TransitionOptions::Curve::easeOut: return {0.0, 0.0, 0.58, 1.0};
    case TransitionOptions::Curve::easeInOut: return {0.42, 0.0, 0.58, 1.0};
    }
    return {0.0, 0.0, 1.0, 1.0};
}

double curveProgress(TransitionOptions::Curve curve, double time)
{
    // The ends are exact, so that a transition starts and finishes precisely in place.
    if (!(time > 0.0))
        return 0.0;
    if (time >= 1.0)
        return 1.0;
    const double t = time;
    const auto [x1, y1, x2, y2] = controlPoints(curve);
    auto bezier = [](double a, double b, double s) {
        const double u = 1.0 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Solve x(s) = t for s by bisection (x is monotonic for these control points), then take y(s).
    double low = 0.0, high = 1.0, s = t;
    for (int i = 0; i < 60; ++i) {
        s = (low + high) / 2;
        if (bezier(x1, x2, s) < t)
            low = s;
        else
            high = s;
    }
    return bezier(y1, y2, s);
}

TransitionFrame transitionFrame(TransitionOptions::Direction direction, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    using Direction = TransitionOptions::Direction;
    TransitionFrame frame;
    switch (direction) {
    case Direction::fade:
        frame.incoming.opacity = p;
        frame.outgoing.opacity = 1.0 - p;
        break;
    case Direction::toRight:
        frame.incoming.x = 1.0 - p;
        frame.outgoing.x = -p;
        break;
    case Direction::toLeft:
        frame.incoming.x = p - 1.0;
        frame.outgoing.x = p;
        break;
    case Direction::toTop:
        frame.incoming.y = p - 1.0;
        frame.outgoing.y = p;
        break;
    case Direction::toBottom:
        frame.incoming.y = 1.0 - p;
        frame.outgoing.y = -p;
        break;
    }
    return frame;
}

std::chrono::milliseconds transitionBackgroundLifetime(const TransitionOptions& options)
{
    // A negative or non-finite duration plays no animation; the background then lives one second.
    const double duration = std::isfinite(options.duration) ? std::max(options.duration, 0.0) : 0.0;
    return std::chrono::milliseconds(std::llround((1.0 + duration) * 1000.0));
}

}  // namespace quorvilander
