// A row of short texts in one font that shrinks as one: where the children do not fit side by side
// at their ideal widths, each is offered the same share of its ideal width, so texts that may
// shrink (a line limit of 1 and a minimum scale) shrink alike and stay on their line.
#pragma once

#include "platform/view/containers.hpp"

namespace vesklar {

class ShrinkingRowLayout final : public platform::Layout {
public:
    explicit ShrinkingRowLayout(qreal spacing) : spacing_(spacing) {}

    // Width: the children's ideal widths and gaps, at most the proposed width; height: the
    // tallest child at the width it is offered.
    QSizeF sizeThatFits(const platform::ProposedSize& proposal,
                        const platform::LayoutSubviews& subviews) const override;
    // Children centred on the row's middle line, the row centred in the bounds.
    void placeSubviews(const QRectF& bounds, const platform::ProposedSize& proposal,
                       const platform::LayoutSubviews& subviews) const override;

private:
    std::vector<QSizeF> sizes(std::optional<qreal> width,
                              const platform::LayoutSubviews& subviews) const;
    qreal spacing_;
};

platform::View ShrinkingRow(qreal spacing, platform::Views children);

} // namespace vesklar
