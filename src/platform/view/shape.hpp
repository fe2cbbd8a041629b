// Shapes: rectangles, rounded rectangles with smooth corners, capsules, circles.
#pragma once

#include "platform/view/paint.hpp"

#include <QPainterPath>

namespace vesklar::platform {

class View;

enum class CornerStyle { circular, continuous };

class Shape {
public:
    enum class Kind { rectangle, roundedRectangle, capsule, circle, ellipse };

    Shape(Kind kind, qreal cornerRadius = 0, CornerStyle style = CornerStyle::continuous)
        : kind_(kind), radius_(cornerRadius), style_(style) {}

    // The outline of the shape laid into `rect` (circles are inscribed and centred).
    QPainterPath path(const QRectF& rect) const;

    // The shape as a view that takes all the space offered.
    View fill(Paint paint) const;
    // A line of `lineWidth` centred on the shape's edge.
    View stroke(Paint paint, qreal lineWidth = 1) const;
    // Filled with the foreground of the environment.
    operator View() const;

    Kind kind() const { return kind_; }
    qreal cornerRadius() const { return radius_; }
    bool isRectangle() const { return kind_ == Kind::rectangle; }
    bool operator==(const Shape&) const = default;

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
