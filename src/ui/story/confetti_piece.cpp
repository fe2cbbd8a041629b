// Confetti piece motion: pseudo-random per index from sines, no random source.
#include "ui/story/confetti_piece.hpp"

#include <cmath>

namespace vesklar {

std::optional<ConfettiPiece> confettiPiece(int index, double t, double width, double height) {
    const double s = static_cast<double>(index) * 12.9898;
    const double speed = 90 + 120 * std::abs(std::sin(1.7 * s));
    const double delay = 2 * std::abs(std::sin(2.3 * s));
    double u = t - delay;
    if (!(u > 0)) // also keeps a NaN time at the waiting position
        u = 0;
    const double y = speed * u - 30;
    if (y >= height + 30)
        return std::nullopt;
    const double h = std::sin(s) * 43758.5453;
    const double frac = std::abs(h - std::trunc(h));
    ConfettiPiece p;
    p.x = width * frac + 22 * std::sin(s + 2 * u);
    p.y = y;
    p.width = 6 + 8 * std::abs(std::sin(4.7 * s));
    p.angle = (1.5 + 3 * std::abs(std::sin(3.1 * s))) * u;
    p.colorIndex = ((index % 6) + 6) % 6;
    return p;
}

} // namespace vesklar
