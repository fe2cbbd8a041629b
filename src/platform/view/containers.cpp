// Grids, scroll views, geometry readers, canvases and custom layouts.
#include "platform/view/containers.hpp"

#include "platform/view/host_context.hpp"
#include "platform/view/scroll_node.hpp"
#include "platform/view/view_place.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar::platform {
namespace detail {
namespace {

// Clears the layouter's `axis` for the life of the object and puts the previous value back in the
// destructor, so children measured or placed inside see no axis left over from an enclosing
// container, and the enclosing container gets its own value back when the scope ends, even on
// early return.
class AxisReset {
public:
    explicit AxisReset(Layouter& l) : l_(l), saved_(l.axis) { l.axis.reset(); }
    ~AxisReset() { l_.axis = saved_; }

private:
    Layouter& l_;
    std::optional<Axis> saved_;
};

// Flattens the views into the nodes a grid or custom layout lays out: empty views are dropped, and
// a group is opened one level deep, so each non-empty member becomes its own cell or subview. A
// member that is itself a group stays one node.
std::vector<NodePtr> nodesOf(const Views& views) {
    std::vector<NodePtr> out;
    for (const View& v : views) {
        if (v.isEmpty())
            continue;
        if (auto* members = v.node()->groupMembers()) {
            for (const NodePtr& m : *members)
                if (!m->isEmpty())
                    out.push_back(m);
        } else {
            out.push_back(v.node());
        }
    }
    return out;
}

// --- grid

class GridNode : public Node {
public:
    GridNode(GridItem item, HAlign alignment, qreal rowSpacing, Views views)
        : item(item), alignment(alignment), rowSpacing(rowSpacing), children(nodesOf(views)) {}

    struct Plan {
        int columns = 1;
        qreal columnWidth = 0;
        qreal width = 0;
        std::vector<qreal> rowHeights;
        qreal height = 0;
    };

    // Works out columns, column width and row heights for a proposal. Example: width 100, minimum
    // 30, spacing 8 gives 2 columns, each (100 − 8) / 2 = 46 wide; children then go two to a row,
    // and each row is as high as its taller child when proposed 46 wide and no height.
    Plan plan(const ProposedSize& p, Layouter& l) const {
        AxisReset reset(l);
        Plan pl;
        const qreal minW = std::max<qreal>(0, item.minimum);
        // An infinite width is treated like no width: one column, `minimum` wide.
        if (p.width && !std::isinf(*p.width)) {
            pl.columns = adaptiveColumnCount(item, *p.width);
            // The upper bound is the larger of minimum and maximum, so a maximum set below the
            // minimum cannot squeeze columns under the minimum; with a finite maximum the columns
            // may not fill the width, and placeChildren aligns the narrower block.
            pl.columnWidth = std::clamp((*p.width - (pl.columns - 1) * item.spacing) / pl.columns,
                                        0.0, std::max(minW, item.maximum));
            pl.width = *p.width;
        } else {
            // No width to fit: one column of the minimum width.
            pl.columns = 1;
            pl.columnWidth = minW;
            pl.width = minW;
        }
        const size_t cols = size_t(pl.columns);
        // `cols` is at least 1 here, so the loop always advances; the last row may hold fewer
        // children.
        for (size_t i = 0; i < children.size(); i += cols) {
            qreal h = 0;
            for (size_t j = i; j < std::min(children.size(), i + cols); ++j)
                h = std::max(h, l.size(*children[j], {pl.columnWidth, std::nullopt}).height());
            pl.rowHeights.push_back(h);
        }
        for (size_t r = 0; r < pl.rowHeights.size(); ++r)
            pl.height += pl.rowHeights[r] + (r ? rowSpacing : 0);
        return pl;
    }

    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        // The width reported is the whole proposed width, not just the width the columns take up.
        Plan pl = plan(p, l);
        return {pl.width, pl.height};
    }

    void placeChildren(Placed& self, Layouter& l) const override {
        // The plan is redone from the proposal this node was placed with, so cells get the same
        // widths and row heights that were measured. The plan's own AxisReset has already ended,
        // so a second one covers placement.
        Plan pl = plan(self.proposal, l);
        AxisReset reset(l);
        const size_t cols = size_t(pl.columns);
        // The columns as a block, aligned in the grid's width.
        const qreal block = pl.columns * pl.columnWidth + (pl.columns - 1) * item.spacing;
        // Spare width is spread by the alignment. Example: a 120-wide frame with two 46-wide
        // columns and spacing 8 holds a 100-wide block, leaving 20 to share.
        const qreal x0 = self.frame.x() + (self.frame.width() - block) * alignFactor(alignment);
        qreal y = self.frame.y();
        for (size_t r = 0; r < pl.rowHeights.size(); ++r) {
            if (r)
                y += rowSpacing;
            for (size_t c = 0; c < cols; ++c) {
                const size_t i = r * cols + c;
                // Only the last row can run out of children before its columns do.
                if (i >= children.size())
                    break;
                // The same proposal the plan measured with, so `s` never exceeds this row's
                // height.
                const ProposedSize cp{pl.columnWidth, std::nullopt};
                const QSizeF s = l.size(*children[i], cp);
                const QRectF cell(x0 + c * (pl.columnWidth + item.spacing), y, pl.columnWidth,
                                  pl.rowHeights[r]);
                l.place(*children[i], alignedOrigin(cell, s, Alignment::center()), cp, self);
            }
            y += pl.rowHeights[r];
        }
    }

    GridItem item;
    HAlign alignment;
    qreal rowSpacing;
    std::vector<NodePtr> children;
};

// --- geometry reader

class GeometryNode : public Node {
public:
    explicit GeometryNode(std::function<View(QSizeF)> content)
        : place(placeFor(QStringLiteral("geometry"))), content(std::move(content)) {}

    // Takes the offered size; any axis with no proposal counts as 10.
    QSizeF sizeThatFits(const ProposedSize& p, Layouter&) const override {
        return p.replacingUnspecified(10);
    }

    void placeChildren(Placed& self, Layouter& l) const override {
        AxisReset reset(l);
        const QSizeF s = self.frame.size();
        // The content is built for the frame's exact size through the layouter, with `place` as
        // the build scope, then placed at the frame's top left and proposed that size.
        const Node& child = l.built(this, s.width(), s.height(), [&] {
            BuildScope scope(place);
            return content(s);
        });
        l.place(child, self.frame.topLeft(), ProposedSize(s), self);
    }

    QString place;
    std::function<View(QSizeF)> content;
};

// --- canvas

class CanvasNode : public Node {
public:
    explicit CanvasNode(std::function<void(QPainter&, QSizeF)> draw) : draw(std::move(draw)) {}

    QSizeF sizeThatFits(const ProposedSize& p, Layouter&) const override {
        return p.replacingUnspecified(10);
    }

    // Nothing is drawn without a callback or for an empty frame. The clip is intersected with any
    // existing clip, the origin moves to the frame's top left, and pen and brush are cleared so
    // the callback does not inherit them; save and restore keep all of this away from the nodes
    // painted afterwards.
    void paint(const Placed& self, PaintContext& ctx) const override {
        if (!draw || self.frame.isEmpty())
            return;
        QPainter& p = ctx.painter;
        p.save();
        p.setClipRect(self.frame, Qt::IntersectClip);
        p.translate(self.frame.topLeft());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        draw(p, self.frame.size());
        p.restore();
    }

    // What it draws is opaque to us: layers holding a canvas are never cached.
    bool fingerprintStable() const override { return false; }

    std::function<void(QPainter&, QSizeF)> draw;
};

// --- custom layout

class CustomLayoutNode : public Node {
public:
    CustomLayoutNode(std::shared_ptr<const Layout> layout, Views views)
        : layout(std::move(layout)), children(nodesOf(views)) {}

    // Subviews keep raw pointers to the layouter and to `parent`, so they are valid only during
    // the call they are made for. With a null `parent` (measuring), their place does nothing.
    LayoutSubviews subviews(Layouter& l, Placed* parent) const {
        LayoutSubviews out;
        out.reserve(children.size());
        for (const NodePtr& c : children)
            out.emplace_back(c.get(), &l, parent);
        return out;
    }

    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        // With no layout the node is zero-sized and places nothing.
        if (!layout)
            return {0, 0};
        AxisReset reset(l);
        return layout->sizeThatFits(p, subviews(l, nullptr));
    }

    void placeChildren(Placed& self, Layouter& l) const override {
        if (!layout)
            return;
        AxisReset reset(l);
        layout->placeSubviews(self.frame, self.proposal, subviews(l, &self));
    }

    std::shared_ptr<const Layout> layout;
    std::vector<NodePtr> children;
};

} // namespace

// --- scroll view

QSizeF ScrollNode::sizeThatFits(const ProposedSize& p, Layouter& l) const {
    // Along the scroll axis the content is proposed nothing, so it reports its ideal length;
    // across the axis it gets what the scroll view was offered. Each axis of the result is the
    // finite offer, or the content's size where there is none.
    AxisReset reset(l);
    const bool vertical = axis == Axis::vertical;
    const ProposedSize cp =
        vertical ? ProposedSize(p.width, std::nullopt) : ProposedSize(std::nullopt, p.height);
    const QSizeF c = l.size(*content, cp);
    QSizeF s(p.width && !std::isinf(*p.width) ? *p.width : c.width(),
             p.height && !std::isinf(*p.height) ? *p.height : c.height());
    // Measured for the content's minimum: the whole content, so that the window makes room.
    if (sizing == ScrollSizing::content && l.host().settled)
        (vertical ? s.rheight() : s.rwidth()) = vertical ? c.height() : c.width();
    return s;
}

void ScrollNode::placeChildren(Placed& self, Layouter& l) const {
    AxisReset reset(l);
    const bool vertical = axis == Axis::vertical;
    ProposedSize cp = vertical ? ProposedSize(self.proposal.width, std::nullopt)
                               : ProposedSize(std::nullopt, self.proposal.height);
    // Example: content 120 high in a 300-high vertical view is proposed height 300, so it can
    // place itself within the viewport.
    if (sizing == ScrollSizing::content) {
        // Shorter content gets the viewport's length to place itself within (centred, say).
        const QSizeF c = l.size(*content, cp);
        if (vertical && c.height() < self.frame.height())
            cp.height = self.frame.height();
        else if (!vertical && c.width() < self.frame.width())
            cp.width = self.frame.width();
    }
    Placed& c = l.place(*content, self.frame.topLeft(), cp, self);
    // The state lives in the host's store under "scroll:" plus the key, so the offset survives
    // rebuilds; a fresh state is made only when none is stored yet.
    std::shared_ptr<Slot> slot =
        l.host().store->get<Slot>(QStringLiteral("scroll:") + key, std::make_shared<ScrollState>());
    ScrollState& s = **slot;
    s.contentLength = axis == Axis::vertical ? c.frame.height() : c.frame.width();
    s.viewportLength = axis == Axis::vertical ? self.frame.height() : self.frame.width();
    // The lengths are updated first and then the offset is clamped, so content that shrank or a
    // viewport that grew cannot leave the offset past the new end.
    s.offset = std::clamp(s.offset, 0.0, s.maxOffset());
    // Keeps the state on the placed node; renderTransform, paint and firstScrollView reach it
    // through `state(self)`.
    self.data = std::move(slot);
}

// Shifts the content against the offset; with no state yet, the offset counts as 0.
QTransform ScrollNode::renderTransform(const Placed& self) const {
    const ScrollState* s = state(self);
    const qreal o = s ? s->offset : 0;
    return axis == Axis::vertical ? QTransform::fromTranslate(0, -o)
                                  : QTransform::fromTranslate(-o, 0);
}

void ScrollNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    p.save();
    p.setClipRect(self.frame, Qt::IntersectClip);
    // Only what can show: the viewport within the region being repainted.
    QRectF visible = self.frame;
    if (ctx.cull)
        visible &= *ctx.cull;
    if (p.hasClipping())
        visible &= p.clipBoundingRect();
    const QTransform t = renderTransform(self);
    p.setTransform(t, true);
    const QRectF inContent = t.inverted().mapRect(visible);
    // Shadows and offsets reach a little outside frames; keep a margin.
    const QRectF keep = inContent.adjusted(-80, -80, 80, 80);
    const std::optional<QRectF> savedCull = ctx.cull;
    ctx.cull = keep;
    ctx.paintChildren(self);
    ctx.cull = savedCull;
    p.restore();

    // The indicator is drawn after restore, in the view's own coordinates, so the offset does not
    // move it. Example: viewport 200, content 800 gives knob max(24, 200·200/800) = 50; with the
    // offset halfway to maxOffset, pos = 150 × 0.5 = 75.
    const ScrollState* s = state(self);
    if (indicators && s && s->maxOffset() > 0 && s->viewportLength > 0) {
        // An overlay scroller: a thin capsule along the trailing (or bottom) edge.
        const qreal len = s->viewportLength;
        const qreal knob = std::max<qreal>(24, len * len / s->contentLength);
        const qreal pos = (len - knob) * (s->offset / s->maxOffset());
        // The capsule is inset 2 at each end along the axis, 6 thick, and 3 in from the edge.
        QRectF r = axis == Axis::vertical
                       ? QRectF(self.frame.right() - 9, self.frame.top() + pos + 2, 6, knob - 4)
                       : QRectF(self.frame.left() + pos + 2, self.frame.bottom() - 9, knob - 4, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 80));
        p.drawRoundedRect(r, 3, 3);
    }
}

// Returns the offset a key asks for without clamping, so it can be below 0 or past the end. Keys
// with Control, Alt or Meta held, and keys that do nothing here, give nothing.
std::optional<qreal> ScrollState::offsetForKey(const QKeyEvent& key, Axis axis) const {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool vertical = axis == Axis::vertical;
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        // Up scrolls only a vertical view and Left only a horizontal one; Down and Right below
        // follow the same rule.
        if ((key.key() == Qt::Key_Up) != vertical)
            return std::nullopt;
        return offset - lineLength;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if ((key.key() == Qt::Key_Down) != vertical)
            return std::nullopt;
        return offset + lineLength;
    case Qt::Key_PageUp:
        return offset - pageLength();
    case Qt::Key_PageDown:
        return offset + pageLength();
    case Qt::Key_Space:
        // Space pages forward, Shift+Space back.
        return key.modifiers() & Qt::ShiftModifier ? offset - pageLength() : offset + pageLength();
    case Qt::Key_Home:
        return 0.0;
    case Qt::Key_End:
        return maxOffset();
    default:
        return std::nullopt;
    }
}

namespace {
// Searches depth first in child order and stops at the first scroll view on each path, so one
// nested inside another is never returned. Its frame is mapped to root coordinates through the
// render transforms of the nodes above it.
std::optional<PlacedScroll> firstScrollView(const Placed& p, const QTransform& toRoot) {
    if (dynamic_cast<const ScrollNode*>(p.node))
        return PlacedScroll{&p, ScrollNode::state(p), toRoot.mapRect(p.frame)};
    const QTransform inner =
        p.node->hasRenderTransform() ? p.node->renderTransform(p) * toRoot : toRoot;
    for (const Placed& c : p.children)
        if (std::optional<PlacedScroll> found = firstScrollView(c, inner))
            return found;
    return std::nullopt;
}
} // namespace

std::optional<PlacedScroll> firstScrollView(const Placed& tree) {
    return firstScrollView(tree, QTransform());
}

} // namespace detail

// `n` columns fit when n·minimum + (n − 1)·spacing ≤ width, that is n ≤ (width + spacing)/(minimum
// + spacing). The 1e-9 keeps exact fits: width 68, minimum 30, spacing 8 gives 76/38 = 2. A
// minimum of at least 0.0001 keeps the divisor from being zero.
int adaptiveColumnCount(const GridItem& item, qreal width) {
    const qreal minW = std::max<qreal>(0.0001, item.minimum);
    const qreal n = std::floor((width + item.spacing) / (minW + item.spacing) + 1e-9);
    // Also catches NaN, which fails every comparison; the result is then at least 1 and at most
    // 10000.
    if (!(n >= 1))
        return 1;
    return int(std::min<qreal>(n, 10000));
}

View LazyVGrid(GridItem columns, HAlign alignment, qreal rowSpacing, Views children) {
    // Damaged numbers fall back to the defaults.
    const GridItem defaults;
    if (!std::isfinite(columns.minimum))
        columns.minimum = defaults.minimum;
    // An infinite maximum is the default and allowed, so only NaN is replaced; minimum and spacing
    // must be finite.
    if (std::isnan(columns.maximum))
        columns.maximum = defaults.maximum;
    if (!std::isfinite(columns.spacing))
        columns.spacing = defaults.spacing;
    if (!std::isfinite(rowSpacing))
        rowSpacing = 0;
    return View(std::make_shared<const detail::GridNode>(columns, alignment, rowSpacing,
                                                         std::move(children)));
}

View ScrollView(const QString& key, View content, Axis axis, bool showsIndicators,
                ScrollSizing sizing) {
    return View(std::make_shared<const detail::ScrollNode>(detail::placeFor(key), content.node(),
                                                           axis, showsIndicators, sizing));
}

View GeometryReader(std::function<View(QSizeF)> content) {
    return View(std::make_shared<const detail::GeometryNode>(std::move(content)));
}

View Canvas(std::function<void(QPainter&, QSizeF)> draw) {
    return View(std::make_shared<const detail::CanvasNode>(std::move(draw)));
}

View CustomLayout(std::shared_ptr<const Layout> layout, Views children) {
    return View(
        std::make_shared<const detail::CustomLayoutNode>(std::move(layout), std::move(children)));
}

QSizeF LayoutSubview::sizeThatFits(const ProposedSize& proposal) const {
    return layouter_->size(*node_, proposal);
}

void LayoutSubview::place(QPointF at, UnitPoint anchor, const ProposedSize& proposal) const {
    // Without a parent, as when the layout is only being measured, placing is skipped.
    if (parent_)
        layouter_->placeAnchored(*node_, at, anchor, proposal, *parent_);
}

double LayoutSubview::priority() const {
    return node_->layoutPriority();
}

} // namespace vesklar::platform
