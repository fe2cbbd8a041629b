// Shape outlines (with smooth "continuous" corners) and the views that fill or stroke them.
#include "platform/view/effect_nodes.hpp"
#include "platform/view/focus.hpp"
#include "platform/view/shape.hpp"
#include "platform/view/view.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar::platform {
namespace {

// Continuous corners follow the curve of the platform's smooth rounded rectangles: the
// rounding starts 1.528 radii from the corner and eases in with three cubic segments.
constexpr qreal kExtent = 1.52866483;

// Traces one closed outline clockwise on screen: along the top edge, round the top right corner,
// down the right edge, and so on. Each corner is three cubics. The first control point of each
// corner lies on the edge it leaves and the last on the edge it joins, so the curve meets both
// straight edges smoothly. The caller must ensure that kExtent * radius is at most half the short
// side, or the straight edges would run backwards.
void addContinuousRoundedRect(QPainterPath& path, const QRectF& r, qreal radius) {
    const qreal x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    const qreal k = radius;
    auto pt = [](qreal x, qreal y) { return QPointF(x, y); };
    // Starts where the top left corner's curve ends, so the last cubic comes back to this exact
    // point.
    path.moveTo(pt(x0 + kExtent * k, y0));
    // top edge, top right corner
    path.lineTo(pt(x1 - kExtent * k, y0));
    path.cubicTo(pt(x1 - 1.08849323 * k, y0), pt(x1 - 0.86840689 * k, y0 + 0.02440775 * k),
                 pt(x1 - 0.66993427 * k, y0 + 0.06549600 * k));
    // The other three corners reuse these coefficients with their signs mirrored. Where the
    // direction of travel flips, the cubics run in reverse order, so all four corners are
    // reflections of this one.
    path.cubicTo(pt(x1 - 0.43743423 * k, y0 + 0.11573973 * k),
                 pt(x1 - 0.29610287 * k, y0 + 0.22148795 * k),
                 pt(x1 - 0.19500457 * k, y0 + 0.36085666 * k));
    path.cubicTo(pt(x1 - 0.05013466 * k, y0 + 0.60426262 * k), pt(x1, y0 + 0.87508570 * k),
                 pt(x1, y0 + kExtent * k));
    // right edge, bottom right corner
    path.lineTo(pt(x1, y1 - kExtent * k));
    path.cubicTo(pt(x1, y1 - 0.87508570 * k), pt(x1 - 0.05013466 * k, y1 - 0.60426262 * k),
                 pt(x1 - 0.19500457 * k, y1 - 0.36085666 * k));
    path.cubicTo(pt(x1 - 0.29610287 * k, y1 - 0.22148795 * k),
                 pt(x1 - 0.43743423 * k, y1 - 0.11573973 * k),
                 pt(x1 - 0.66993427 * k, y1 - 0.06549600 * k));
    path.cubicTo(pt(x1 - 0.86840689 * k, y1 - 0.02440775 * k), pt(x1 - 1.08849323 * k, y1),
                 pt(x1 - kExtent * k, y1));
    // bottom edge, bottom left corner
    path.lineTo(pt(x0 + kExtent * k, y1));
    path.cubicTo(pt(x0 + 1.08849323 * k, y1), pt(x0 + 0.86840689 * k, y1 - 0.02440775 * k),
                 pt(x0 + 0.66993427 * k, y1 - 0.06549600 * k));
    path.cubicTo(pt(x0 + 0.43743423 * k, y1 - 0.11573973 * k),
                 pt(x0 + 0.29610287 * k, y1 - 0.22148795 * k),
                 pt(x0 + 0.19500457 * k, y1 - 0.36085666 * k));
    path.cubicTo(pt(x0 + 0.05013466 * k, y1 - 0.60426262 * k), pt(x0, y1 - 0.87508570 * k),
                 pt(x0, y1 - kExtent * k));
    // left edge, top left corner
    path.lineTo(pt(x0, y0 + kExtent * k));
    path.cubicTo(pt(x0, y0 + 0.87508570 * k), pt(x0 + 0.05013466 * k, y0 + 0.60426262 * k),
                 pt(x0 + 0.19500457 * k, y0 + 0.36085666 * k));
    path.cubicTo(pt(x0 + 0.29610287 * k, y0 + 0.22148795 * k),
                 pt(x0 + 0.43743423 * k, y0 + 0.11573973 * k),
                 pt(x0 + 0.66993427 * k, y0 + 0.06549600 * k));
    path.cubicTo(pt(x0 + 0.86840689 * k, y0 + 0.02440775 * k), pt(x0 + 1.08849323 * k, y0),
                 pt(x0 + kExtent * k, y0));
    path.closeSubpath();
}

} // namespace

// ShapeNode keeps only copies of the kind, radius and style and calls pathOf with them, so the
// view draws the same outline that path returns.
QPainterPath Shape::path(const QRectF& rect) const {
    return pathOf(kind_, radius_, style_, rect);
}

QPainterPath Shape::pathOf(Kind kind_, qreal radius_, CornerStyle style_, const QRectF& rect) {
    QPainterPath path;
    // A rectangle with a negative width or height is flipped first, so the short side and the
    // radius clamp see positive lengths.
    const QRectF r = rect.normalized();
    const qreal shortSide = std::min(r.width(), r.height());
    switch (kind_) {
    case Kind::rectangle:
        path.addRect(r);
        break;
    case Kind::roundedRectangle: {
        // Example: a 100×40 rectangle with radius 30 is clamped to 20. Then 20 * 1.5287 = 30.6
        // exceeds 20, so it gets circular corners. With radius 10, 15.3 ≤ 20, so it gets
        // continuous corners.
        const qreal radius = std::clamp(radius_, 0.0, shortSide / 2);
        if (radius <= 0)
            path.addRect(r);
        else if (style_ == CornerStyle::continuous && radius * kExtent <= shortSide / 2)
            addContinuousRoundedRect(path, r, radius);
        else // too small a shape for the smooth curve: plain circular corners
            path.addRoundedRect(r, radius, radius);
        break;
    }
    case Kind::capsule:
        // Half the short side rounds the short ends into semicircles; a square becomes a circle.
        path.addRoundedRect(r, shortSide / 2, shortSide / 2);
        break;
    case Kind::circle: {
        // A square of the short side centred in the rectangle: a 100×40 frame gives a 40-point
        // circle at its centre.
        QRectF sq(0, 0, shortSide, shortSide);
        sq.moveCenter(r.center());
        path.addEllipse(sq);
        break;
    }
    case Kind::ellipse:
        path.addEllipse(r);
        break;
    }
    return path;
}

namespace detail {
namespace {

// Qt's raster painting hands a fill of more than 65536 pixels to its thread pool, and waking
// the pool costs more than the fill: a large rectangle (a window's dimming, a slide's
// background, drawn on every frame) is filled in bands of whole device rows, each one clipped
// so that every pixel is drawn once.
void paintInBands(QPainter& p, const QRectF& r, const std::function<void(QPainter&)>& draw) {
    constexpr qreal bandPixels = 60000;
    // The size check and the bands work in device pixels, so scale and translation in the
    // painter's transform are accounted for.
    const QTransform t = p.deviceTransform();
    QRectF device = t.mapRect(r);
    // Only the part left visible by the clip counts toward the size and the rows walked.
    if (p.hasClipping())
        device &= t.mapRect(p.clipBoundingRect());
    // Rotation or shear is drawn whole, because device rows would not map back to axis-aligned
    // clip rectangles. So is an area of at most 90000 pixels, so only fills worth at least one and
    // a half bands are split.
    if (t.type() > QTransform::TxScale || device.width() * device.height() <= bandPixels * 1.5) {
        draw(p);
        return;
    }
    // Rows per band for the device width: a 2400-pixel-wide fill gets 25 rows per band. A width
    // under one pixel counts as one.
    const int rows = std::max(1, int(bandPixels / std::max<qreal>(1, device.width())));
    const QTransform back = t.inverted();
    // Columns are rounded outward, and bands step from the floored top in whole rows, so
    // neighbouring clips abut without overlap or gap.
    const int left = int(std::floor(device.left())), right = int(std::ceil(device.right()));
    for (int y = int(std::floor(device.top())); y < device.bottom(); y += rows) {
        p.save();
        // setClipRect takes the painter's own coordinates, so the device band is mapped back.
        // IntersectClip keeps any clip already set, and restore removes the band's clip before the
        // next one.
        p.setClipRect(back.mapRect(QRectF(left, y, right - left, rows)), Qt::IntersectClip);
        draw(p);
        p.restore();
    }
}

class ShapeNode : public Node {
public:
    ShapeNode(Shape::Kind kind, qreal radius, CornerStyle style, std::optional<Paint> paint = {},
              qreal lineWidth = 0)
        : kind(kind), radius(radius), style(style), paintValue(std::move(paint)),
          lineWidth(lineWidth) {}

    QSizeF sizeThatFits(const ProposedSize& p, Layouter&) const override {
        return p.replacingUnspecified(10);
    }

    void paint(const Placed& self, PaintContext& ctx) const override {
        QPainter& p = ctx.painter;
        // An unset paint is resolved at paint time, so the same shape follows whatever foreground
        // the environment gives.
        const Paint fill = paintValue ? *paintValue : ctx.foreground();
        // A fully transparent colour draws nothing, so it returns before any cache key or
        // rasterisation work.
        if (fill.isColor() && fill.color()->alpha() == 0)
            return;
        const QRectF r = self.frame;
        const bool plainRect = isPlainRect();
        auto draw = [&](QPainter& target) {
            if (lineWidth > 0) {
                // The brush is built for the frame, so a gradient spans the shape; miter joins
                // keep a stroked rectangle's corners sharp.
                QPen pen(fill.brush(r), lineWidth);
                pen.setJoinStyle(Qt::MiterJoin);
                target.setPen(pen);
                target.setBrush(Qt::NoBrush);
            } else {
                target.setPen(Qt::NoPen);
                target.setBrush(fill.brush(r));
            }
            if (plainRect)
                target.drawRect(r);
            else
                target.drawPath(Shape::pathOf(kind, radius, style, r));
        };
        // Rectangles fill fast; curved outlines are rasterised once and copied after.
        if (plainRect) {
            paintInBands(p, r, draw);
            return;
        }
        // The key combines the node's fingerprint, the resolved paint (which may be the
        // foreground) and the frame's size but not its position, so the same shape placed
        // elsewhere can reuse the raster.
        size_t key = 0;
        fingerprint(key);
        hashPaint(key, fill);
        hashReal(key, r.width());
        hashReal(key, r.height());
        // A stroke straddles the edge, so the rasterised area grows by half the line width plus
        // one point of margin: a 2-point line adds 2 on every side.
        const qreal reach = lineWidth / 2 + 1;
        paintRasterized(p, key, r.adjusted(-reach, -reach, reach, reach), draw);
    }

    // A rectangle filled with an opaque colour of its own covers its frame.
    std::optional<QRectF> opaqueRect(const Placed& self) const override {
        // A foreground fill is excluded because its colour is not known here. A paint without a
        // colour of its own also gives no opaque rectangle.
        const QColor* c = paintValue ? paintValue->color() : nullptr;
        if (!isPlainRect() || lineWidth > 0 || !c || c->alpha() != 255)
            return std::nullopt;
        return self.frame;
    }

    void fingerprint(size_t& seed) const override {
        Node::fingerprint(seed);
        hashCombine(seed, size_t(kind));
        hashReal(seed, radius);
        if (paintValue)
            hashPaint(seed, *paintValue);
        hashReal(seed, lineWidth);
    }

    // A rectangle without rounded corners.
    bool isPlainRect() const {
        // A rounded rectangle with radius 0 or less counts too, matching pathOf's plain addRect
        // branch, so it takes the banded fill.
        return kind == Shape::Kind::rectangle ||
               (kind == Shape::Kind::roundedRectangle && radius <= 0);
    }

    Shape::Kind kind;
    qreal radius;
    CornerStyle style;
    std::optional<Paint> paintValue; // unset: the environment's foreground
    qreal lineWidth;                 // 0: filled
};

} // namespace

std::optional<QPainterPath> shapeOutline(const Placed& placed) {
    // Only shape views have an outline; any other node gives none.
    const auto* shape = dynamic_cast<const ShapeNode*>(placed.node);
    if (!shape)
        return std::nullopt;
    return Shape::pathOf(shape->kind, shape->radius, shape->style, placed.frame);
}

} // namespace detail

View Shape::fill(Paint paint) const {
    return View(
        std::make_shared<const detail::ShapeNode>(kind_, radius_, style_, std::move(paint)));
}

View Shape::stroke(Paint paint, qreal lineWidth) const {
    // A line width of 0 means a fill in ShapeNode, so a stroke of 0 or less is raised to 0.01 and
    // stays a stroke.
    return View(std::make_shared<const detail::ShapeNode>(kind_, radius_, style_, std::move(paint),
                                                          std::max<qreal>(0.01, lineWidth)));
}

Shape::Shape(Kind kind, qreal cornerRadius, CornerStyle style)
    : View(), kind_(kind), radius_(cornerRadius), style_(style) {
    // A shape is itself a view: its node is an unfilled ShapeNode, which draws in the foreground
    // colour.
    static_cast<View&>(*this) =
        View(std::make_shared<const detail::ShapeNode>(kind, cornerRadius, style));
}

} // namespace vesklar::platform
