// A wrapping row layout: children left to right at their ideal size, a new row when the next
// child would pass the width.
#pragma once

#include "platform/view/containers.hpp"

namespace vesklar {

class FlowLayout final : public platform::Layout {
public:
    explicit FlowLayout(qreal spacing) : spacing_(spacing) {}

    // Width: the proposed width, or 600 when unspecified; height: the rows, no trailing gap.
    QSizeF sizeThatFits(const platform::ProposedSize& proposal,
                        const platform::LayoutSubviews& subviews) const override;
    void placeSubviews(const QRectF& bounds, const platform::ProposedSize& proposal,
                       const platform::LayoutSubviews& subviews) const override;

    qreal spacing() const { return spacing_; }

private:
    qreal spacing_;
};

// The children in a flow layout with `spacing` between neighbours and between rows.
platform::View Flow(qreal spacing, platform::Views children);

} // namespace vesklar
