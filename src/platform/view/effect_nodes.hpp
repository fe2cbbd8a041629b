// Node types for effects drawn through layers: shadows, blur, shape clips (internal).
#pragma once

#include "platform/view/node.hpp"
#include "platform/view/shape.hpp"

#include <QImage>

namespace vesklar::platform::detail {

class ShadowNode : public PassThroughNode {
public:
    ShadowNode(NodePtr c, QColor color, qreal radius, qreal x, qreal y)
        : PassThroughNode(std::move(c)), color(color), radius(radius), x(x), y(y) {}
    void paint(const Placed& self, PaintContext& ctx) const override;
    void fingerprint(size_t& seed) const override;
    qreal paintOverflow() const override;
    QColor color;
    qreal radius, x, y;
};

class BlurNode : public PassThroughNode {
public:
    BlurNode(NodePtr c, qreal radius) : PassThroughNode(std::move(c)), radius(radius) {}
    void paint(const Placed& self, PaintContext& ctx) const override;
    void fingerprint(size_t& seed) const override;
    qreal paintOverflow() const override;
    qreal radius;
};

// Renders its content into one cached layer, cut at its frame.
class DrawingGroupNode : public PassThroughNode {
public:
    using PassThroughNode::PassThroughNode;
    void paint(const Placed& self, PaintContext& ctx) const override;
    bool clipsChildren() const override { return true; }
    std::optional<QRectF> opaqueRect(const Placed& self) const override;
};

class ClipNode : public PassThroughNode {
public:
    ClipNode(NodePtr c, Shape shape) : PassThroughNode(std::move(c)), shape(shape) {}
    void paint(const Placed& self, PaintContext& ctx) const override;
    void fingerprint(size_t& seed) const override;
    bool clipsChildren() const override { return true; }
    Shape shape;
};

// Gaussian blur (three box passes) in place; `channels` 1 for Alpha8, 4 for ARGB32.
void gaussianBlur(QImage& image, qreal sigma);

// Paints `draw` (a leaf drawing within `bounds`, in the painter's coordinates) through a cached
// device-resolution image keyed by `key` and where the drawing falls on the pixel grid, from
// the second time it is drawn; the pixels are those of drawing directly (a level of 255 apart
// at most). Draws directly where a copy could differ more: rotations, opacity, other blend
// modes, large areas.
void paintRasterized(QPainter& p, size_t key, const QRectF& bounds,
                     const std::function<void(QPainter&)>& draw);
// Whether this thread's leaves go through those images (tests compare against drawing directly).
void setRasterizedLeaves(bool on);

// Number of layer images the effect caches of this thread hold (for benchmarks and tests).
size_t effectCacheEntries();
std::pair<size_t, size_t> effectCacheHitsAndMisses();
// Bytes of the layer images and rasterised leaves this thread holds.
size_t effectCacheBytes();
// Drops every cached layer and rasterised leaf of this thread.
void clearEffectCache();
// Counts a paint pass of this thread; `whole` when it paints the whole scene.
void beginPaintPass(bool whole);

} // namespace vesklar::platform::detail
