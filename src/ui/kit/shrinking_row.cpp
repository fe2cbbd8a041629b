// Shrinking row: one share of the ideal widths for every child, so no child gives up more
// than its neighbours.
#include "ui/kit/shrinking_row.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

std::vector<QSizeF> ShrinkingRowLayout::sizes(std::optional<qreal> width,
                                              const LayoutSubviews& subviews) const {
    std::vector<QSizeF> ideal;
    qreal total = 0;
    for (const LayoutSubview& child : subviews) {
        ideal.push_back(child.sizeThatFits(ProposedSize::unspecified()));
        total += ideal.back().width();
    }
    const qreal gaps = spacing_ * qreal(subviews.empty() ? 0 : subviews.size() - 1);
    if (!width || total + gaps <= *width || total <= 0)
        return ideal;
    // Children that keep their size (a fixed-size separator) take it first; the others share
    // what is left in proportion to their ideal widths.
    std::vector<bool> rigid(subviews.size(), false);
    qreal rigidWidth = 0;
    for (size_t i = 0; i < subviews.size(); ++i) {
        const qreal probe =
            subviews[i].sizeThatFits(ProposedSize(ideal[i].width() / 2, {})).width();
        if (probe >= ideal[i].width() - 0.01) {
            rigid[i] = true;
            rigidWidth += ideal[i].width();
        }
    }
    const qreal flexible = total - rigidWidth;
    const qreal share =
        flexible > 0 ? std::max<qreal>(*width - gaps - rigidWidth, 0) / flexible : 1;
    std::vector<QSizeF> out = ideal;
    std::vector<qreal> scale(subviews.size(), 1);
    auto measure = [&](size_t i, qreal w) {
        out[i] = subviews[i].sizeThatFits(ProposedSize(w, {}));
        scale[i] = ideal[i].height() > 0 ? out[i].height() / ideal[i].height() : 1;
    };
    qreal target = 1;
    for (size_t i = 0; i < subviews.size(); ++i) {
        if (!rigid[i]) {
            measure(i, ideal[i].width() * share);
            target = std::min(target, scale[i]);
        }
    }
    // Text sizes come in whole steps, so an equal share can leave one text a step larger than
    // its neighbour: bring every child to the smallest scale any of them took. Widths are not
    // quite proportional to the size, so each is tried with a little room first.
    for (int round = 0; round < 4; ++round) {
        qreal smallest = target;
        bool alike = true;
        for (size_t i = 0; i < subviews.size(); ++i) {
            if (rigid[i] || std::abs(scale[i] - target) < 1e-6)
                continue;
            for (qreal room : {1.04, 1.0, 0.96}) {
                measure(i, ideal[i].width() * target * room + 0.01);
                if (scale[i] <= target + 1e-6)
                    break;
            }
            smallest = std::min(smallest, scale[i]);
            alike = alike && std::abs(scale[i] - target) < 1e-6;
        }
        if (alike)
            break;
        target = smallest;
    }
    return out;
}

QSizeF ShrinkingRowLayout::sizeThatFits(const ProposedSize& proposal,
                                        const LayoutSubviews& subviews) const {
    qreal w = 0, h = 0;
    for (const QSizeF& s : sizes(proposal.width, subviews)) {
        w += s.width();
        h = std::max(h, s.height());
    }
    w += spacing_ * qreal(subviews.empty() ? 0 : subviews.size() - 1);
    return {w, h};
}

void ShrinkingRowLayout::placeSubviews(const QRectF& bounds, const ProposedSize& proposal,
                                       const LayoutSubviews& subviews) const {
    // The sizes the row was measured with: text sizes come in steps, so the bounds (what the
    // row answered) can be narrower than the width it shared out.
    const std::vector<QSizeF> s =
        sizes(std::max(bounds.width(), proposal.width.value_or(0)), subviews);
    qreal w = spacing_ * qreal(subviews.empty() ? 0 : subviews.size() - 1);
    for (const QSizeF& size : s)
        w += size.width();
    qreal x = bounds.center().x() - w / 2;
    for (size_t i = 0; i < subviews.size(); ++i) {
        subviews[i].place(QPointF(x, bounds.center().y()), UnitPoint::leading(),
                          ProposedSize(s[i].width(), s[i].height()));
        x += s[i].width() + spacing_;
    }
}

View ShrinkingRow(qreal spacing, Views children) {
    return CustomLayout(std::make_shared<const ShrinkingRowLayout>(spacing), std::move(children));
}

} // namespace vesklar
