// The icon badge.
#include "ui/kit/icon_badge.hpp"

#include "ui/kit/palette.hpp"

namespace vesklar {

using namespace platform;

View iconBadge(const QString& symbol, QColor tint, qreal symbolSize, qreal edge,
               qreal fillOpacity) {
    // The frame comes before the background, so the circle fills the whole edge square rather than
    // just the glyph.
    return SymbolImage(symbol)
        .font(Font::system(symbolSize, Weight::bold))
        .foreground(tint)
        .frame(edge, edge)
        .background(Circle().fill(withOpacity(tint, fillOpacity)));
}

} // namespace vesklar
