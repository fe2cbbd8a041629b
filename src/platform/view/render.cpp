// renderImage and the tag-geometry helper.
#include "platform/view/render.hpp"

#include <cmath>

namespace vesklar::platform {

detail::Placed layoutTree(const View& view, QSizeF size, detail::Layouter& layouter) {
    return layouter.layoutRoot(*view.node(), QRectF(QPointF(0, 0), size));
}

void renderInto(QPainter& painter, const View& view, QSizeF size, qreal deviceScale) {
    detail::Layouter layouter;
    detail::Placed root = layoutTree(view, size, layouter);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    detail::PaintContext ctx(painter, deviceScale);
    ctx.paint(root);
}

QImage renderImage(const View& view, QSizeF size, qreal scale, RenderOptions options) {
    if (!(scale > 0) || !(size.width() > 0) || !(size.height() > 0))
        return {};
    const QSize px(int(std::ceil(size.width() * scale - 1e-6)),
                   int(std::ceil(size.height() * scale - 1e-6)));
    QImage img(px, options.format);
    if (img.isNull())
        return img;
    img.fill(options.background ? *options.background : QColor(Qt::transparent));
    QPainter p(&img);
    p.scale(scale, scale);
    renderInto(p, view, size, scale);
    p.end();
    return img;
}

namespace {
void collectTags(const detail::Placed& placed, const QTransform& t,
                 std::map<QString, QRectF>& out) {
    QTransform here = t;
    if (placed.node->hasRenderTransform())
        here = placed.node->renderTransform(placed) * t;
    const QString name = placed.node->tagName();
    if (!name.isEmpty() && !out.count(name))
        out.emplace(name, here.mapRect(placed.frame));
    for (const detail::Placed& c : placed.children)
        collectTags(c, here, out);
}
} // namespace

std::map<QString, QRectF> tagRects(const View& view, QSizeF size) {
    detail::Layouter layouter;
    detail::Placed root = layoutTree(view, size, layouter);
    std::map<QString, QRectF> out;
    collectTags(root, QTransform(), out);
    return out;
}

} // namespace vesklar::platform
