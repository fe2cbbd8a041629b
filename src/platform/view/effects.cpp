// The effect nodes: shadows, blur, drawing groups and shape clips. Shadows and blurs are drawn
// from layers rendered at a reduced resolution (they are blurred anyway) and cached by a
// fingerprint of what they hold, so a tree rebuilt every frame pays for them once.
#include "platform/view/effect_nodes.hpp"
#include "platform/view/effect_pixels.hpp"
#include "platform/view/layer_cache.hpp"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vesklar::platform::detail {

// The shadow and the content are cached together as one device-resolution layer, keyed by a
// fingerprint of the content: a card rebuilt every frame, or scrolled, costs one blit.
void ShadowNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    if (color.alpha() == 0 || p.opacity() <= 0) {
        ctx.paintChildren(self);
        return;
    }
    const QTransform t = p.deviceTransform();
    const qreal scale = scaleOf(t);
    const qreal sigma = std::max<qreal>(0, radius) * scale; // device pixels
    // Beyond 2.2 deviations a shadow is below one level of 255 even at full opacity.
    const qreal pad = std::ceil(2.2 * std::max<qreal>(radius, 0)) + 2;
    const QRectF area = (self.frame | self.frame.translated(x, y)).adjusted(-pad, -pad, pad, pad);
    auto a = deviceArea(t, area, 1);
    if (!a) {
        ctx.paintChildren(self);
        return;
    }
    size_t effect = 0x5ad0;
    hashCombine(effect, color.rgba64());
    hashReal(effect, radius);
    hashReal(effect, x);
    hashReal(effect, y);
    bool stable = true;
    const size_t key = layerKey(self, ctx, t, *a, effect, stable);
    const QPointF devOrigin = t.map(self.frame.topLeft());
    const QPointF rel = QPointF(a->rect.topLeft()) - devOrigin;

    const CachedLayer* hit = stable ? findLayer(key) : nullptr;
    CachedLayer made;
    if (!hit) {
        Scratch scratch(a->layerSize);
        QImage& content = scratch.image();
        paintLayer(self, ctx, *a, content, true);
        // The shadow is made small (blurred, then tinted) and drawn scaled up under the content;
        // only the part that shows is kept, so every later frame blends as little as it can.
        const int ds = int(std::clamp(std::floor(sigma / 2.5), 1.0, 16.0));
        QImage alpha = blockAlpha(content, a->layerSize, ds);
        const QRect contentInk = inkBounds(alpha);
        gaussianBlur(alpha, sigma / ds);
        QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(color);
        {
            QPainter tp(&tinted);
            tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            tp.drawImage(0, 0, alpha);
        }
        const QPointF shift = t.map(QPointF(x, y)) - t.map(QPointF(0, 0));
        const QRectF shadowRect(shift, QSizeF(alpha.width() * ds, alpha.height() * ds));
        // Smooth scaling reaches one small pixel beyond the last one with ink.
        const QRect shadowInk = inkBounds(tinted);
        QRectF inked;
        if (!shadowInk.isEmpty())
            inked = QRectF(shadowInk.adjusted(-1, -1, 1, 1).topLeft() * ds + shift,
                           QSizeF((shadowInk.width() + 2) * ds, (shadowInk.height() + 2) * ds));
        if (!contentInk.isEmpty())
            inked |= QRectF(contentInk.topLeft() * ds, contentInk.size() * ds);
        QRect used = inked.toAlignedRect() & QRect(QPoint(0, 0), a->layerSize);
        if (used.isEmpty())
            used = QRect(0, 0, 1, 1);
        QImage composite(used.size(), QImage::Format_ARGB32_Premultiplied);
        composite.fill(Qt::transparent);
        {
            QPainter cp(&composite);
            cp.setRenderHint(QPainter::SmoothPixmapTransform);
            cp.translate(-used.topLeft());
            cp.drawImage(shadowRect, tinted);
            cp.drawImage(QPointF(0, 0), content, QRectF(QPointF(0, 0), QSizeF(a->layerSize)));
        }
        made.image = std::move(composite);
        made.deviceRect = QRectF(rel + QPointF(used.topLeft()), QSizeF(used.size()));
        if (stable)
            keepLayer(key, made);
        hit = &made;
    }
    blit(p, hit->image, devOrigin + hit->deviceRect.topLeft());
}

qreal ShadowNode::paintOverflow() const {
    // The padding paint() gives the layer, and the offset.
    return std::ceil(2.2 * std::max<qreal>(radius, 0)) + 2 + std::max(std::abs(x), std::abs(y));
}

void ShadowNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashCombine(seed, color.rgba64());
    hashReal(seed, radius);
    hashReal(seed, x);
    hashReal(seed, y);
}

// --- blur

void BlurNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    if (!(radius > 0)) {
        ctx.paintChildren(self);
        return;
    }
    const QTransform t = p.deviceTransform();
    const qreal sigma = radius * scaleOf(t);
    const qreal ds = std::clamp(std::floor(sigma / 2.5), 1.0, 16.0);
    const qreal pad = std::ceil(2.5 * radius) + 2;
    // Children may draw outside the frame (a circle wider than its box); blur what they draw.
    QRectF content = self.frame;
    for (const Placed& c : self.children)
        content |= c.frame;
    auto full = deviceArea(t, content.adjusted(-pad, -pad, pad, pad), 1);
    if (!full)
        return;
    // Drawn small and blurred. Into a layer that is itself kept (a drawing group), the small
    // image is scaled up as it is drawn: it is drawn once, and a device-resolution copy would
    // cost more to make than the whole layer. Elsewhere it is scaled up once and kept.
    const bool scaleWhileDrawing = ctx.intoKeptLayer && ds > 1;
    size_t effect = 0xb1e5;
    hashReal(effect, radius);
    hashCombine(effect, scaleWhileDrawing);
    bool stable = true;
    const size_t key = layerKey(self, ctx, t, *full, effect, stable);
    const QPointF devOrigin = t.map(self.frame.topLeft());
    const QPointF rel = QPointF(full->rect.topLeft()) - devOrigin;
    const CachedLayer* hit = stable ? findLayer(key) : nullptr;
    CachedLayer made;
    if (!hit) {
        DeviceArea small{full->rect, ds,
                         QSize(int(std::ceil(full->rect.width() / ds)),
                               int(std::ceil(full->rect.height() / ds)))};
        QImage img = renderLayer(self, ctx, small, QImage::Format_ARGB32_Premultiplied);
        gaussianBlur(img, sigma / ds);
        if (ds > 1 && !scaleWhileDrawing)
            img = img.scaled(full->rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        made.image = std::move(img);
        made.deviceRect = QRectF(rel, QSizeF(full->rect.size()));
        if (stable)
            keepLayer(key, made);
        hit = &made;
    }
    if (!scaleWhileDrawing) {
        blit(p, hit->image, devOrigin + hit->deviceRect.topLeft());
        return;
    }
    const QTransform saved = p.transform();
    drawInDevicePixels(p);
    p.drawImage(hit->deviceRect.translated(devOrigin), hit->image);
    p.setTransform(saved);
}

qreal BlurNode::paintOverflow() const {
    return radius > 0 ? std::ceil(2.5 * radius) + 2 : 0;
}

void BlurNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashReal(seed, radius);
}

// --- drawing group

void DrawingGroupNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    const QTransform t = p.deviceTransform();
    auto a = deviceArea(t, self.frame, 1);
    if (!a || t.m12() != 0 || t.m21() != 0) {
        ctx.paintChildren(self);
        return;
    }
    bool stable = true;
    const size_t key = layerKey(self, ctx, t, *a, 0x960f, stable);
    const QPointF devOrigin = t.map(self.frame.topLeft());
    const QPointF rel = QPointF(a->rect.topLeft()) - devOrigin;
    const CachedLayer* hit = stable ? findLayer(key) : nullptr;
    CachedLayer made;
    if (!hit) {
        QImage img = renderLayer(self, ctx, *a, QImage::Format_ARGB32_Premultiplied);
        // An opaque result is kept without alpha: drawing it is then a plain copy.
        bool opaque = true;
        for (int y = 0; y < img.height() && opaque; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
        }
        if (opaque) // the same bytes: opaque premultiplied pixels are what RGB32 stores
            img.reinterpretAsFormat(QImage::Format_RGB32);
        made.image = std::move(img);
        made.deviceRect = QRectF(rel, QSizeF(a->layerSize));
        if (stable)
            keepLayer(key, made);
        hit = &made;
    }
    blit(p, hit->image, devOrigin + hit->deviceRect.topLeft());
}

std::optional<QRectF> DrawingGroupNode::opaqueRect(const Placed& self) const {
    const std::optional<QRectF> inner = childOpaqueRect(self);
    if (!inner)
        return std::nullopt;
    return *inner & self.frame;
}

// --- clip

void ClipNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    const QTransform t = p.deviceTransform();
    const bool axisAligned = t.m12() == 0 && t.m21() == 0;
    if (shape.isRectangle() ||
        (shape.kind() == Shape::Kind::roundedRectangle && shape.cornerRadius() <= 0)) {
        p.save();
        p.setClipRect(self.frame, Qt::IntersectClip);
        ctx.paintChildren(self);
        p.restore();
        return;
    }
    // Painter clip paths are not anti-aliased: draw into a layer and mask it with the shape.
    auto a = axisAligned ? deviceArea(t, self.frame, 1) : std::nullopt;
    if (!a) {
        p.save();
        p.setClipPath(shape.path(self.frame), Qt::IntersectClip);
        ctx.paintChildren(self);
        p.restore();
        return;
    }
    // Only the part of the layer that can show is made.
    QRect visible = a->rect;
    if (p.hasClipping())
        visible &= t.mapRect(p.clipBoundingRect()).toAlignedRect();
    if (p.device()) {
        // A widget measures itself in points, an image in pixels: the larger bound is safe.
        const qreal dpr = pixelRatio(p);
        visible &= QRect(0, 0, int(std::ceil(p.device()->width() * dpr)),
                         int(std::ceil(p.device()->height() * dpr)));
    }
    if (visible.isEmpty())
        return;
    DeviceArea va{visible, 1, visible.size()};
    Scratch scratch(visible.size());
    QImage& img = scratch.image();
    paintLayer(self, ctx, va, img, ctx.intoKeptLayer);
    {
        // Everything outside the shape is erased, anti-aliased, by a mask of the outside over
        // the frame's pixels. Rasterising the outline, or blending a whole mask, costs far more
        // than touching the few pixels it covers; and a clip drawn every frame (a playing
        // slide) keeps its size and place, so the mask and its runs are made once and kept.
        const QRectF device = t.mapRect(self.frame);
        const QRect maskRect = device.toAlignedRect().adjusted(-1, -1, 1, 1);
        size_t key = 0;
        Node::fingerprint(key);
        hashCombine(key, size_t(shape.kind()));
        hashReal(key, shape.cornerRadius() * scaleOf(t));
        hashReal(key, device.width());
        hashReal(key, device.height());
        hashReal(key, device.x() - maskRect.x());
        hashReal(key, device.y() - maskRect.y());
        hashCombine(key, 0x6a5c);
        const CachedLayer* mask = findLayer(key);
        CachedLayer made;
        if (!mask) {
            made.image = outsideMask(shape, self.frame, t, maskRect);
            made.runs = inkRuns(made.image);
            keepLayer(key, made);
            mask = &made;
        }
        eraseThroughMask(img, visible.size(), mask->image, mask->runs,
                         maskRect.topLeft() - visible.topLeft());
    }
    blitPart(p, img, visible.topLeft(), visible.size());
}

void ClipNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashCombine(seed, size_t(shape.kind()));
    hashReal(seed, shape.cornerRadius());
}

} // namespace vesklar::platform::detail
