// Painting a host's frames.
#include "platform/view/frame_painter.hpp"

#include <QPainter>
#include <algorithm>

namespace vesklar::platform::detail {

namespace {
// The platform's keyboard focus colour: the accent blue, half transparent.
const QColor focusRingColor(10, 132, 255, 140);
} // namespace

void FramePainter::paint(QPainter& painter, const Scene& scene, const QRegion& region,
                         const QRect& area, const Target& target) {
    paintPieces(painter, scene, region, area, target);
    if (!target.focusRing.isEmpty() && target.focusRing.boundingRect().intersects(area)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRegion(region, Qt::IntersectClip);
        painter.fillPath(target.focusRing, focusRingColor);
        painter.restore();
    }
}

void FramePainter::paintPieces(QPainter& painter, const Scene& scene, const QRegion& region,
                               const QRect& area, const Target& target) {
    if (region.rectCount() <= 1 || region.rectCount() > 16) {
        paintArea(painter, scene, area, target);
        return;
    }
    // Each piece on its own, clipped to it: what a piece's neighbour draws in passing must not
    // be drawn twice where it is translucent.
    for (const QRect& r : region) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
        paintArea(painter, scene, r, target);
        painter.restore();
    }
}

void FramePainter::paintArea(QPainter& p, const Scene& scene, const QRect& area,
                             const Target& target) {
    const qreal dpr = target.deviceScale;
    const size_t still = target.stillLayers;
    if (still > 0 && !scene.empty()) {
        const QSize pixels = (QSizeF(target.size) * dpr).toSize();
        if (!underlayValid_ || underlay_.size() != pixels) {
            underlay_ = QImage(pixels, QImage::Format_RGB32);
            underlay_.setDevicePixelRatio(dpr);
            QPainter up(&underlay_);
            up.fillRect(QRect(QPoint(0, 0), target.size), target.window);
            paintScene(up, scene, dpr, std::nullopt, 0, still);
            underlayValid_ = true;
        }
        // In bands: one large copy would wake Qt's painting thread pool on every frame.
        const int rows = std::max(1, int(60000 / std::max<qreal>(1, area.width() * dpr * dpr)));
        for (int y = area.top(); y <= area.bottom(); y += rows) {
            const QRect band(area.left(), y, area.width(), std::min(rows, area.bottom() + 1 - y));
            p.drawImage(QRectF(band), underlay_,
                        QRectF(QPointF(band.topLeft()) * dpr, QSizeF(band.size()) * dpr));
        }
        paintScene(p, scene, dpr, QRectF(area), still);
        return;
    }
    // The window's colour only shows where the screen does not paint opaquely.
    if (scene.empty() || !coversOpaquely(scene.layers.front().tree, area, p.deviceTransform()))
        p.fillRect(area, target.window);
    if (scene.empty())
        return;
    paintScene(p, scene, dpr, QRectF(area));
}

} // namespace vesklar::platform::detail
