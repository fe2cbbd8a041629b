// The falling paper behind the outro: an immediate-mode drawing that depends only on the
// slide-local time and size, so the player and the exporter draw identical frames.
#pragma once

#include "platform/view/view.hpp"

#include <QColor>
#include <QPainter>
#include <array>

namespace vesklar {

// coral, accent, yellow, orange, green, pink; built once.
const std::array<QColor, 6>& confettiPalette();

// Fills the pieces in index order (the last on top); transparent where there is no piece.
void drawConfetti(QPainter& painter, qreal width, qreal height, double t, bool dark);

struct Confetti {
    double t = 0;
    bool dark = false;

    // Takes whatever size it is offered and ignores pointer input.
    platform::View view() const;
};

} // namespace vesklar
