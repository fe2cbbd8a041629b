// More containers: adaptive grids, scroll views, geometry readers, canvases, custom layouts.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar::platform {

// One column kind of a grid: adaptive fits as many columns of at least `minimum` as the width
// allows and shares the width among them (each at most `maximum`).
struct GridItem {
    qreal minimum = 10;
    qreal maximum = infinity;
    qreal spacing = 8; // between columns

    static GridItem adaptive(qreal minimum, qreal maximum = infinity, qreal spacing = 8) {
        return {minimum, maximum, spacing};
    }
};

// A vertical grid filled row by row. Cells are proposed their column's width and their ideal
// height; each row is as high as its tallest cell; cells are centred in their slot.
View LazyVGrid(GridItem columns, HAlign alignment, qreal rowSpacing, Views children);

// The number of adaptive columns a grid makes in `width`.
int adaptiveColumnCount(const GridItem& item, qreal width);

// How a scroll view asks for room along its axis.
enum class ScrollSizing {
    // It takes what it is offered, however long its content (a long report).
    offered,
    // It would rather show its content whole: a window kept at its content's minimum grows to
    // show all of it, and only where the window cannot grow does the content scroll. Content
    // shorter than the viewport is laid out at the viewport's length, to place itself within.
    content,
};

// A scroll view, scrolled by the host (the wheel; the arrow, page, Space, Home and End keys for
// the first scroll view of the layer in front) and remembered under `key`. Along the scroll
// axis the content gets its ideal length; the view itself takes what it is offered.
View ScrollView(const QString& key, View content, Axis axis = Axis::vertical,
                bool showsIndicators = true, ScrollSizing sizing = ScrollSizing::offered);

// Takes all it is offered and builds its content for that size (placed at the top leading).
View GeometryReader(std::function<View(QSizeF size)> content);

// Immediate-mode drawing in a box of the offered size; no hit testing. The painter's origin is
// the box's top left, its units are points; what falls outside the box is cut off.
View Canvas(std::function<void(QPainter& painter, QSizeF size)> draw);

// A child as a custom layout sees it.
class LayoutSubview {
public:
    // The child's size for a proposal (unspecified axes: its ideal size).
    QSizeF sizeThatFits(const ProposedSize& proposal) const;
    // Places the child so that `anchor` of its frame lands on `at`, sized for `proposal`.
    // Only has an effect while the layout places its subviews.
    void place(QPointF at, UnitPoint anchor, const ProposedSize& proposal) const;
    double priority() const;

    LayoutSubview(const detail::Node* node, detail::Layouter* layouter, detail::Placed* parent)
        : node_(node), layouter_(layouter), parent_(parent) {}

private:
    const detail::Node* node_;
    detail::Layouter* layouter_;
    detail::Placed* parent_;
};
using LayoutSubviews = std::vector<LayoutSubview>;

// The custom-layout protocol: measuring and placing operations, like a flow layout needs.
class Layout {
public:
    virtual ~Layout() = default;
    virtual QSizeF sizeThatFits(const ProposedSize& proposal,
                                const LayoutSubviews& subviews) const = 0;
    virtual void placeSubviews(const QRectF& bounds, const ProposedSize& proposal,
                               const LayoutSubviews& subviews) const = 0;
};

View CustomLayout(std::shared_ptr<const Layout> layout, Views children);

// Views from a range, one per item.
template <typename Range, typename F> Views forEach(const Range& items, F&& make) {
    Views out;
    for (const auto& item : items)
        out.push_back(make(item));
    return out;
}

} // namespace vesklar::platform
