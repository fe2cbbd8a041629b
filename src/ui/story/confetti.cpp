// Confetti drawing.
#include "ui/story/confetti.hpp"

#include "platform/view/containers.hpp"
#include "ui/story/confetti_piece.hpp"
#include "ui/kit/palette.hpp"

#include <QPainter>
#include <numbers>

namespace vesklar {

// A function-local static: the colours are built on the first call and shared afterwards. Their
// order is the one that `colorIndex` 0 to 5 refers to.
const std::array<QColor, 6>& confettiPalette() {
    static const std::array<QColor, 6> colors{Palette::coral,  Palette::accent, Palette::yellow,
                                              Palette::orange, Palette::green,  Palette::pink};
    return colors;
}

void drawConfetti(QPainter& painter, qreal width, qreal height, double t, bool dark) {
    const auto& colors = confettiPalette();
    const qreal opacity = dark ? 0.9 : 0.8;
    // `save` and `restore` bracket the hint, pen and transform changes, so the caller's painter
    // comes back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // Each piece's transform is built from this captured base, not from the previous piece's
    // transform, so translations and rotations never accumulate.
    const QTransform base = painter.transform();
    for (int i = 0; i < confettiPieceCount; ++i) {
        const auto piece = confettiPiece(i, t, width, height);
        if (!piece)
            continue;
        // `colorIndex` is always 0 to 5, because `confettiPiece` wraps the index modulo 6.
        QColor color = colors[std::size_t(piece->colorIndex)];
        color.setAlphaF(float(opacity));
        QTransform placed = base;
        placed.translate(piece->x, piece->y);
        placed.rotateRadians(piece->angle);
        painter.setTransform(placed);
        const qreal w = piece->width;
        // Height 0.66·w from −w/3: the pivot is deliberately not the rectangle's centre.
        painter.fillRect(QRectF(-w / 2, -w / 3, w, 0.66 * w), color);
    }
    painter.restore();
}

// `t` and `dark` are copied into the closure, so the canvas does not refer back to this `Confetti`
// object.
platform::View Confetti::view() const {
    const double time = t;
    const bool isDark = dark;
    return platform::Canvas([time, isDark](QPainter& painter, QSizeF size) {
        drawConfetti(painter, size.width(), size.height(), time, isDark);
    });
}

} // namespace vesklar
