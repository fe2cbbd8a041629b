// Brushes for colours and linear gradients.
#include "platform/view/paint.hpp"

#include <QLinearGradient>

namespace vesklar::platform {

// Three colours sit at 0, 0.5 and 1. A single colour sits at 0, and no colours give no stops.
LinearGradient LinearGradient::of(std::vector<QColor> colors, UnitPoint start, UnitPoint end) {
    LinearGradient g;
    g.start = start;
    g.end = end;
    const size_t n = colors.size();
    for (size_t i = 0; i < n; ++i)
        g.stops.push_back({n > 1 ? qreal(i) / qreal(n - 1) : 0.0, colors[i]});
    return g;
}

QBrush Paint::brush(const QRectF& rect) const {
    if (auto* c = color())
        return QBrush(*c);
    const LinearGradient& g = *gradient();
    QLinearGradient lg(g.start.in(rect), g.end.in(rect));
    for (const GradientStop& s : g.stops)
        lg.setColorAt(std::clamp(s.location, 0.0, 1.0), s.color);
    lg.setSpread(QGradient::PadSpread);
    return QBrush(lg);
}

} // namespace vesklar::platform
