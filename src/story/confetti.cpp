// Confetti drawing.
#include "story/confetti.hpp"

#include "story/confetti_piece.hpp"
#include "ui/kit/palette.hpp"

#include <QPainter>
#include <numbers>

namespace vesklar {

// Six colours, built once on first use. Each piece's colorIndex indexes this array, so it must
// stay below 6.
const std::array<QColor, 6>& confettiPalette() {
    static const std::array<QColor, 6> colors{Palette::coral,  Palette::accent, Palette::yellow,
                                              Palette::orange, Palette::green,  Palette::pink};
    return colors;
}

// Draws confettiPieceCount candidates at time t in a width × height box, skipping any for which
// confettiPiece gives nothing. save and restore leave the painter as they found it.
void drawConfetti(QPainter& painter, qreal width, qreal height, double t, bool dark) {
    const auto& colors = confettiPalette();
    const qreal opacity = dark ? 0.9 : 0.8;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QTransform base = painter.transform();
    for (int i = 0; i < confettiPieceCount; ++i) {
        const auto piece = confettiPiece(i, t, width, height);
        if (!piece)
            continue;
        QColor color = colors[std::size_t(piece->colorIndex)];
        color.setAlphaF(float(opacity));
        // Each piece's transform starts from the saved base, not from the previous piece's, so
        // translations and rotations never accumulate.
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

namespace {

// Until the layer's immediate-mode canvas is available: a leaf that takes what it is offered,
// draws the pieces clipped to its box and has no tap action, so input passes through.
class ConfettiNode : public platform::detail::Node {
public:
    ConfettiNode(double t, bool dark) : t_(t), dark_(dark) {}
    // Takes all the space offered; dimensions left unspecified are replaced as
    // replacingUnspecified decides.
    QSizeF sizeThatFits(const platform::ProposedSize& p,
                        platform::detail::Layouter&) const override {
        return p.replacingUnspecified();
    }
    void paint(const platform::detail::Placed& self,
               platform::detail::PaintContext& ctx) const override {
        QPainter& painter = ctx.painter;
        painter.save();
        // Intersecting keeps any clip already in place, so pieces are cut at this node's frame and
        // at every enclosing clip. The translate lets drawConfetti work from (0,0).
        painter.setClipRect(self.frame, Qt::IntersectClip);
        painter.translate(self.frame.topLeft());
        drawConfetti(painter, self.frame.width(), self.frame.height(), t_, dark_);
        painter.restore();
    }
    // Mixing t and the dark flag into the fingerprint makes two nodes differ whenever the time or
    // the palette choice differs.
    void fingerprint(size_t& seed) const override {
        platform::detail::Node::fingerprint(seed);
        platform::detail::hashReal(seed, t_);
        platform::detail::hashCombine(seed, dark_);
    }

private:
    double t_;
    bool dark_;
};

} // namespace

// Wraps a new immutable node holding this t and dark flag.
platform::View Confetti::view() const {
    return platform::View(std::make_shared<const ConfettiNode>(t, dark));
}

} // namespace vesklar
