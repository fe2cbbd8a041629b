// Side by side when they fit, else one above the other at the full width: for a pair of
// buttons whose labels must each stay on one line in a narrow column.
#pragma once

#include "platform/view/containers.hpp"

namespace vesklar {

class RowOrColumnLayout final : public platform::Layout {
public:
    explicit RowOrColumnLayout(qreal spacing) : spacing_(spacing) {}

    // A row of the children at their ideal sizes when it fits the proposed width; otherwise a
    // column as wide as that width, each child offered all of it.
    QSizeF sizeThatFits(const platform::ProposedSize& proposal,
                        const platform::LayoutSubviews& subviews) const override;
    void placeSubviews(const QRectF& bounds, const platform::ProposedSize& proposal,
                       const platform::LayoutSubviews& subviews) const override;

private:
    bool fitsInRow(std::optional<qreal> width, const platform::LayoutSubviews& subviews) const;
    qreal spacing_;
};

// Children in order, leading first or topmost first.
platform::View RowOrColumn(qreal spacing, platform::Views children);

} // namespace vesklar
