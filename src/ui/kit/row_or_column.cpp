// Row or column: the decision is made once per width, the same way in both passes.
#include "ui/kit/row_or_column.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

bool RowOrColumnLayout::fitsInRow(std::optional<qreal> width,
                                  const LayoutSubviews& subviews) const {
    // With no width to fit into, the children always form a row.
    if (!width)
        return true;
    // Ideal widths plus one spacing between each pair: children of 40, 50 and 60 points with
    // spacing 8 need 40 + 50 + 60 + 2 × 8 = 166 points.
    qreal total = spacing_ * qreal(subviews.empty() ? 0 : subviews.size() - 1);
    for (const LayoutSubview& child : subviews)
        total += child.sizeThatFits(ProposedSize::unspecified()).width();
    // The 0.01 tolerance keeps rounding in the summed widths from turning a row that fits exactly
    // into a column.
    return total <= *width + 0.01;
}

QSizeF RowOrColumnLayout::sizeThatFits(const ProposedSize& proposal,
                                       const LayoutSubviews& subviews) const {
    const qreal gaps = spacing_ * qreal(subviews.empty() ? 0 : subviews.size() - 1);
    qreal w = 0, h = 0;
    // A fitting row answers its ideal widths plus gaps, which can be narrower than the proposal,
    // and the height of its tallest child.
    if (fitsInRow(proposal.width, subviews)) {
        for (const LayoutSubview& child : subviews) {
            const QSizeF s = child.sizeThatFits(ProposedSize::unspecified());
            w += s.width();
            h = std::max(h, s.height());
        }
        return {w + gaps, h};
    }
    // Here proposal.width is set, since fitsInRow answers true for an unset width; each child is
    // measured at that full width and the heights plus gaps give the column's height.
    for (const LayoutSubview& child : subviews)
        h += child.sizeThatFits(ProposedSize(proposal.width, std::nullopt)).height();
    return {*proposal.width, h + gaps};
}

void RowOrColumnLayout::placeSubviews(const QRectF& bounds, const ProposedSize& proposal,
                                      const LayoutSubviews& subviews) const {
    // Without a proposed width the bounds' width is used, and the same fitsInRow test as in
    // sizeThatFits decides, so the placement takes the shape that was measured.
    const qreal width = proposal.width.value_or(bounds.width());
    if (fitsInRow(width, subviews)) {
        qreal x = bounds.left();
        for (const LayoutSubview& child : subviews) {
            const QSizeF s = child.sizeThatFits(ProposedSize::unspecified());
            // Each child gets its ideal size, its leading edge at x and its centre on the bounds'
            // middle line.
            child.place(QPointF(x, bounds.center().y()), UnitPoint::leading(),
                        ProposedSize(s.width(), s.height()));
            x += s.width() + spacing_;
        }
        return;
    }
    qreal y = bounds.top();
    for (const LayoutSubview& child : subviews) {
        const QSizeF s = child.sizeThatFits(ProposedSize(width, std::nullopt));
        // Each child is pinned by its top-leading corner and offered the full width with the
        // height it measured at that width.
        child.place(QPointF(bounds.left(), y), UnitPoint::topLeading(),
                    ProposedSize(width, s.height()));
        y += s.height() + spacing_;
    }
}

View RowOrColumn(qreal spacing, Views children) {
    // The layout is shared and immutable, and the spacing is its only state.
    return CustomLayout(std::make_shared<const RowOrColumnLayout>(spacing), std::move(children));
}

} // namespace vesklar
