// Shapes: rectangles, rounded rectangles with smooth corners, capsules, circles.
#pragma once

#include "platform/view/paint.hpp"
#include "platform/view/view.hpp"

#include <QPainterPath>

namespace vesklar::platform {

enum class CornerStyle { circular, continuous };

// A shape is also a view: unfilled it takes the foreground colour; fill and stroke give views
// that draw it so. As a view it takes all the space it is offered (10 points without one).
class Shape : public View {
public:
    enum class Kind { rectangle, roundedRectangle, capsule, circle, ellipse };

    Shape(Kind kind, qreal cornerRadius = 0, CornerStyle style = CornerStyle::continuous);

    // The outline of the shape laid into `rect` (circles are inscribed and centred).
    QPainterPath path(const QRectF& rect) const;
    static QPainterPath pathOf(Kind kind, qreal radius, CornerStyle style, const QRectF& rect);

    // The shape as a view that takes all the space offered.
    View fill(Paint paint) const;
    // A line of `lineWidth` centred on the shape's edge.
    View stroke(Paint paint, qreal lineWidth = 1) const;
    Kind kind() const { return kind_; }
    qreal cornerRadius() const { return radius_; }
    bool isRectangle() const { return kind_ == Kind::rectangle; }

private:
    Kind kind_;
    qreal radius_;
    CornerStyle style_;
};

inline Shape Rectangle() {
    return Shape(Shape::Kind::rectangle);
}
inline Shape RoundedRectangle(qreal radius, CornerStyle style = CornerStyle::continuous) {
    return Shape(Shape::Kind::roundedRectangle, radius, style);
}
inline Shape Capsule() {
    return Shape(Shape::Kind::capsule);
}
inline Shape Circle() {
    return Shape(Shape::Kind::circle);
}
inline Shape Ellipse() {
    return Shape(Shape::Kind::ellipse);
}

} // namespace vesklar::platform
