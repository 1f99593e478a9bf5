/*
 * Maps a named timing curve to its progress at a point in time. Each curve is a cubic Bézier from
 * (0,0) to (1,1) with two control points.
 */
#include "app/TransitionOptions.h"

#include <algorithm>
#include <cmath>

namespace quorvilander {

// Returned as x1, y1, x2, y2; the final return covers a value outside the enum.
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
    // Time outside 0–1 is clamped, so progress is 0 before and 1 after. Example: linear at 0.25
    // gives 0.25, since x(s) and y(s) are equal.
    const double t = std::clamp(time, 0.0, 1.0);
    const auto [x1, y1, x2, y2] = controlPoints(curve);
    auto bezier = [](double a, double b, double s) {
        const double u = 1.0 - s;
        // The end points are fixed at 0 and 1, so only the two inner control values are passed.
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Solve x(s) = t for s by bisection (x is monotonic for these control points), then take y(s).
    double low = 0.0, high = 1.0, s = t;
    // Sixty halvings narrow the interval to 2^-60, finer than double precision.
    for (int i = 0; i < 60; ++i) {
        s = (low + high) / 2;
        if (bezier(x1, x2, s) < t)
            low = s;
        else
            high = s;
    }
    return bezier(y1, y2, s);
}

}  // namespace quorvilander
