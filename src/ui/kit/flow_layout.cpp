// Flow layout. The wrap test uses x that already includes the gap after the previous child, so
// it asks whether the next child, started one gap on, would end beyond the width. The first
// child of a row never wraps, so a child wider than the width sits alone and overflows.
#include "ui/kit/flow_layout.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

QSizeF FlowLayout::sizeThatFits(const ProposedSize& proposal,
                                const LayoutSubviews& subviews) const {
    const qreal maxWidth = proposal.width.value_or(600);
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const LayoutSubview& child : subviews) {
        const QSizeF size = child.sizeThatFits(ProposedSize::unspecified());
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing_;
            x = 0;
            rowHeight = 0;
        }
        x += size.width() + spacing_;
        rowHeight = std::max(rowHeight, size.height());
    }
    return {maxWidth, y + rowHeight};
}

void FlowLayout::placeSubviews(const QRectF& bounds, const ProposedSize&,
                               const LayoutSubviews& subviews) const {
    const qreal maxWidth = bounds.width();
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const LayoutSubview& child : subviews) {
        const QSizeF size = child.sizeThatFits(ProposedSize::unspecified());
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing_;
            x = 0;
            rowHeight = 0;
        }
        child.place(QPointF(bounds.x() + x, bounds.y() + y), UnitPoint::topLeading(),
                    ProposedSize(size.width(), size.height()));
        x += size.width() + spacing_;
        rowHeight = std::max(rowHeight, size.height());
    }
}

View Flow(qreal spacing, Views children) {
    return CustomLayout(std::make_shared<FlowLayout>(spacing), std::move(children));
}

} // namespace vesklar
