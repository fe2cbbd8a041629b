// Fills: sRGB colours with opacity and linear gradients between unit points.
#pragma once

#include "platform/view/geometry.hpp"

#include <QBrush>
#include <QColor>
#include <variant>
#include <vector>

namespace vesklar::platform {

// The colour with its alpha multiplied by `opacity` (a palette colour "at 0.8").
inline QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(float(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

struct GradientStop {
    qreal location = 0;
    QColor color;
    bool operator==(const GradientStop& o) const {
        return location == o.location && color == o.color;
    }
};

struct LinearGradient {
    std::vector<GradientStop> stops;
    UnitPoint start = UnitPoint::top();
    UnitPoint end = UnitPoint::bottom();

    // Colours spread evenly from start to end.
    static LinearGradient of(std::vector<QColor> colors, UnitPoint start, UnitPoint end);
    bool operator==(const LinearGradient&) const = default;
};

// A fill: a plain colour or a gradient laid over the filled rectangle.
class Paint {
public:
    Paint() : value_(QColor(Qt::black)) {}
    Paint(QColor c) : value_(c) {}
    Paint(Qt::GlobalColor c) : value_(QColor(c)) {}
    Paint(LinearGradient g) : value_(std::move(g)) {}

    bool isColor() const { return std::holds_alternative<QColor>(value_); }
    const QColor* color() const { return std::get_if<QColor>(&value_); }
    const LinearGradient* gradient() const { return std::get_if<LinearGradient>(&value_); }

    // The brush for filling `rect`, in the painter's coordinates.
    QBrush brush(const QRectF& rect) const;
    bool operator==(const Paint&) const = default;

private:
    std::variant<QColor, LinearGradient> value_;
};

} // namespace vesklar::platform
