// Paints a host's frames: a region piece by piece, and, while only upper layers animate (a
// story over the report), the still layers beneath from a picture of their own, drawn once;
// the keyboard's focus ring over all.
#pragma once

#include "platform/view/scene.hpp"

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QRegion>

namespace vesklar::platform::detail {

class FramePainter {
public:
    // What the host shows and how: its size in points, its pixels per point, the colour where
    // the scene does not paint opaquely, and how many layers from the bottom stand still.
    struct Target {
        QSize size;
        qreal deviceScale = 1;
        QBrush window;
        size_t stillLayers = 0;
        QPainterPath focusRing; // widget coordinates; empty without a focused control
    };

    // Paints `region` of `scene` (points), whose bounding rectangle is `area`.
    void paint(QPainter& painter, const Scene& scene, const QRegion& region, const QRect& area,
               const Target& target);

    // The scene beneath changed (a rebuild, a scroll): the picture of the still layers goes.
    void invalidate() { underlayValid_ = false; }

private:
    void paintPieces(QPainter& painter, const Scene& scene, const QRegion& region,
                     const QRect& area, const Target& target);
    void paintArea(QPainter& painter, const Scene& scene, const QRect& area, const Target& target);

    QImage underlay_;
    bool underlayValid_ = false;
};

} // namespace vesklar::platform::detail
