// Story effect curves.
#include "ui/story/story_effects.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar {

double clamp01(double x) {
    if (!(x > 0)) // NaN lands here too
        return 0;
    return x > 1 ? 1 : x;
}

RevealState revealCurve(double t, double start, double duration, double rise) {
    const double p = clamp01((t - start) / duration);
    const double e = 1 - std::pow(1 - p, 3);
    return {e, rise * (1 - e), 0.96 + 0.04 * e};
}

PopInState popInCurve(double t, double start, double duration) {
    const double p = clamp01((t - start) / duration);
    const double opacity = 1 - std::pow(1 - std::min(3 * p, 1.0), 3);
    const double q = p - 1;
    const double back = 1 + 2.70158 * q * q * q + 1.70158 * q * q;
    return {opacity, 0.3 + 0.7 * back};
}

std::int64_t countUp(std::int64_t n, double t, double start, double duration) {
    const double p = (t - start) / duration;
    const double q = p >= 0 ? 1 - std::min(p, 1.0) : 1; // NaN compares false: not started
    const double value = std::round((1 - std::pow(q, 5)) * static_cast<double>(n));
    // Keep the result inside 0…n even where the double cannot hold n exactly.
    if (n >= 0)
        return value >= static_cast<double>(n) ? n : std::max<std::int64_t>(0, std::int64_t(value));
    return value <= static_cast<double>(n) ? n : std::min<std::int64_t>(0, std::int64_t(value));
}

} // namespace vesklar
