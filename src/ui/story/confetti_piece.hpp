// Where one confetti piece is at a slide-local time: recomputed from its index alone, so
// the same time and size always give the same picture.
#pragma once

#include <optional>

namespace vesklar {

struct ConfettiPiece {
    double x = 0; // pivot position, points
    double y = 0;
    double width = 0; // the piece is width × 0.66·width, origin (−w/2, −w/3) about the pivot
    double angle = 0; // radians
    int colorIndex = 0; // into the six confetti colours
};

inline constexpr int confettiPieceCount = 70;

// Nothing once the piece has fallen past the bottom (it never comes back).
std::optional<ConfettiPiece> confettiPiece(int index, double t, double width, double height);

} // namespace vesklar
