// The story's time curves: rise-in reveal, pop-in and count-up, all pure functions of the
// slide-local time so any frame can be drawn on its own.
#pragma once

#include <cstdint>

namespace vesklar {

// Values below 0 and NaN give 0, values above 1 give 1.
double clamp01(double x);

struct RevealState {
    double opacity = 0;
    double offsetY = 0; // points, downward; the block rises into place
    double scale = 1;   // about the block's centre
};

// Cubic ease-out from `start` over `duration`, rising `rise` points.
RevealState revealCurve(double t, double start, double duration = 0.7, double rise = 28);

struct PopInState {
    double opacity = 0;
    double scale = 0.3;
};

// Opaque after the first third; the scale overshoots (back ease-out) and settles at 1.
PopInState popInCurve(double t, double start, double duration);

// The counter's value at t: 0 before start, n from start + duration on, never outside 0…n.
std::int64_t countUp(std::int64_t n, double t, double start, double duration);

} // namespace vesklar
