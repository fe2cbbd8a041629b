// Flow layout. The wrap test uses x that already includes the gap after the previous child, so
// it asks whether the next child, started one gap on, would end beyond the width. The first
// child of a row never wraps, so a child wider than the width sits alone; it is offered the
// width and overflows only when it cannot narrow.
#include "ui/kit/flow_layout.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

namespace {

// The one walk both passes make: each child at its ideal size, a new row when it would end
// beyond `maxWidth`. `place` gets each child with its top-leading point from the origin.
template <class Place>
QSizeF walkRows(qreal maxWidth, qreal spacing, const LayoutSubviews& subviews, Place&& place) {
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const LayoutSubview& child : subviews) {
        QSizeF size = child.sizeThatFits(ProposedSize::unspecified());
        // A child wider than the whole width is offered that width, so a chip of one long word
        // is cut with an ellipsis inside the width; one that cannot narrow still overflows.
        if (size.width() > maxWidth)
            size = child.sizeThatFits(ProposedSize(maxWidth, std::nullopt));
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        place(child, QPointF(x, y), size);
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return {maxWidth, y + rowHeight};
}

} // namespace

QSizeF FlowLayout::sizeThatFits(const ProposedSize& proposal,
                                const LayoutSubviews& subviews) const {
    return walkRows(proposal.width.value_or(600), spacing_, subviews,
                    [](const LayoutSubview&, QPointF, QSizeF) {});
}

void FlowLayout::placeSubviews(const QRectF& bounds, const ProposedSize&,
                               const LayoutSubviews& subviews) const {
    walkRows(bounds.width(), spacing_, subviews,
             [&bounds](const LayoutSubview& child, QPointF at, QSizeF size) {
                 child.place(bounds.topLeft() + at, UnitPoint::topLeading(),
                             ProposedSize(size.width(), size.height()));
             });
}

View Flow(qreal spacing, Views children) {
    return CustomLayout(std::make_shared<FlowLayout>(spacing), std::move(children));
}

} // namespace vesklar
