// The drawing floor the view benchmarks compare against: as many plain filled rectangles as a
// screen has placed views, painted into an image of the screen's size; and the frame they
// measure, a laid-out scene painted into the same image.
#pragma once

#include "platform/view/scene.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstddef>

inline void paintPlainRectangles(QImage& target, size_t count, qreal scale) {
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    for (size_t i = 0; i < count; ++i) {
        p.setBrush(QColor(int(i * 37 % 255), 120, 200, 200));
        p.drawRect(QRectF(double(i * 13 % 1000), double(i * 7 % 740), 40, 20));
    }
}

inline void paintSceneFrame(QImage& target, const vesklar::platform::detail::Scene& scene,
                            qreal scale) {
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.scale(scale, scale);
    vesklar::platform::detail::paintScene(p, scene, scale);
}
