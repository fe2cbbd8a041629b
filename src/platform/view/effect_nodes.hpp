// Node types for effects drawn through layers: shadows, blur, shape clips (internal).
#pragma once

#include "platform/view/layer_cache.hpp"
#include "platform/view/node.hpp"
#include "platform/view/shape.hpp"

#include <QImage>

namespace vesklar::platform::detail {

// Draws its content with a shadow of `color` blurred by `radius` and offset by (`x`, `y`);
// paintOverflow reports the layer padding plus the larger of |x| and |y|.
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

// Blurs what its children draw, including anything they draw outside the frame; a radius that is
// not positive paints them unblurred.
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
    // Paints the children directly, without a layer, when the device transform rotates or shears
    // or the device area is empty.
    void paint(const Placed& self, PaintContext& ctx) const override;
    bool clipsChildren() const override { return true; }
    // The children's opaque rectangle cut to the frame, or none when the children report none.
    std::optional<QRectF> opaqueRect(const Placed& self) const override;
};

// Rectangles and zero-radius rounded rectangles clip through the painter; other shapes are drawn
// into a layer and masked anti-aliased while the transform is axis-aligned, and otherwise clip
// through the painter's path.
class ClipNode : public PassThroughNode {
public:
    ClipNode(NodePtr c, Shape shape) : PassThroughNode(std::move(c)), shape(shape) {}
    void paint(const Placed& self, PaintContext& ctx) const override;
    void fingerprint(size_t& seed) const override;
    bool clipsChildren() const override { return true; }
    Shape shape;
};

} // namespace vesklar::platform::detail
