// Horizontal, vertical and layered stacks, groups, spacers and dividers.
//
// The stack distribution: children are asked for their smallest and largest length along the
// axis (proposals 0 and infinity); the higher layoutPriority groups go first; within a group
// the least flexible child is offered space first: all that is left, less the minimum lengths
// of the children still to come, so spacers take what is left. Children equally flexible share
// what is left equally, though none gets less than its own minimum while the minimums fit.
// So in a 150-point row a child limited to 100 and a child of at least 100 end up 50 and 100,
// and a text beside a spacer keeps its whole width.
#include "platform/view/modifier_nodes.hpp"
#include "platform/view/view.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesklar::platform {
namespace detail {
namespace {

constexpr qreal defaultSpacing = 8;
constexpr qreal defaultSpacerLength = 8;

void appendFlattened(std::vector<NodePtr>& out, const NodePtr& n) {
    if (n->isEmpty())
        return;
    if (auto* members = n->groupMembers()) {
        for (const NodePtr& m : *members)
            appendFlattened(out, m);
        return;
    }
    out.push_back(n);
}

std::vector<NodePtr> flatten(const Views& views) {
    std::vector<NodePtr> out;
    out.reserve(views.size());
    for (const View& v : views)
        appendFlattened(out, v.node());
    return out;
}

bool sameFlex(qreal a, qreal b) {
    return (std::isinf(a) && std::isinf(b)) || std::abs(a - b) < 0.5;
}

qreal mainOf(QSizeF s, Axis a) {
    return a == Axis::horizontal ? s.width() : s.height();
}
qreal crossOf(QSizeF s, Axis a) {
    return a == Axis::horizontal ? s.height() : s.width();
}

class AxisScope {
public:
    AxisScope(Layouter& l, std::optional<Axis> a) : l_(l), saved_(l.axis) { l.axis = a; }
    ~AxisScope() { l_.axis = saved_; }

private:
    Layouter& l_;
    std::optional<Axis> saved_;
};

class StackNode : public Node {
public:
    // A spacing from damaged numbers (NaN, infinite) is the default spacing.
    StackNode(Axis axis, qreal crossFactor, std::optional<qreal> spacing, Views children)
        : axis(axis), crossFactor(crossFactor),
          spacing(spacing && std::isfinite(*spacing) ? spacing : std::nullopt),
          children(flatten(children)) {}

    // Per child: what it was offered, what it answered and the gap before it (0 for the
    // first). One block per question: stacks are asked many.
    struct Slot {
        ProposedSize proposal;
        QSizeF size;
        qreal gap = 0;
        qreal min = 0, flex = 0;
    };
    struct Distribution {
        std::vector<Slot> slots;
        QSizeF total;
    };

    ProposedSize make(std::optional<qreal> main, std::optional<qreal> cross) const {
        return axis == Axis::horizontal ? ProposedSize(main, cross) : ProposedSize(cross, main);
    }

    Distribution distribute(const ProposedSize& p, Layouter& l) const {
        AxisScope scope(l, axis);
        Distribution d;
        d.slots.resize(children.size());
        const qreal totalGaps = setGaps(d.slots);
        const std::optional<qreal> mainP = axis == Axis::horizontal ? p.width : p.height;
        const std::optional<qreal> crossP = axis == Axis::horizontal ? p.height : p.width;
        if (!mainP) {
            for (size_t i = 0; i < children.size(); ++i) {
                d.slots[i].proposal = make(std::nullopt, crossP);
                d.slots[i].size = l.size(*children[i], d.slots[i].proposal);
            }
        } else {
            measureFlexibility(d.slots, crossP, l);
            offerInOrder(d.slots, *mainP - totalGaps, crossP, l);
        }
        qreal main = totalGaps, cross = 0;
        for (const Slot& c : d.slots) {
            main += mainOf(c.size, axis);
            cross = std::max(cross, crossOf(c.size, axis));
        }
        d.total = axis == Axis::horizontal ? QSizeF(main, cross) : QSizeF(cross, main);
        return d;
    }

    // The gap before each child; gives their sum.
    qreal setGaps(std::vector<Slot>& slot) const {
        qreal total = 0;
        for (size_t i = 1; i < children.size(); ++i) {
            const qreal g =
                spacing
                    ? *spacing
                    : (children[i - 1]->isSpacer() || children[i]->isSpacer() ? 0 : defaultSpacing);
            slot[i].gap = g;
            total += g;
        }
        return total;
    }

    // Each child's least length along the axis and how much more it can take.
    void measureFlexibility(std::vector<Slot>& slot, std::optional<qreal> crossP,
                            Layouter& l) const {
        for (size_t i = 0; i < children.size(); ++i) {
            const qreal mn = mainOf(l.size(*children[i], make(0.0, crossP)), axis);
            const qreal mx = mainOf(l.size(*children[i], make(infinity, crossP)), axis);
            slot[i].min = mn;
            slot[i].flex = std::isinf(mx) ? infinity : std::max<qreal>(0, mx - mn);
        }
    }

    // Offers `remaining` to the children by priority, least flexible first, and sizes them.
    void offerInOrder(std::vector<Slot>& slot, qreal remaining, std::optional<qreal> crossP,
                      Layouter& l) const {
        const size_t n = children.size();
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const double pa = children[a]->layoutPriority(), pb = children[b]->layoutPriority();
            if (pa != pb)
                return pa > pb;
            return slot[a].flex < slot[b].flex;
        });
        // Minimum lengths of the children not yet offered anything.
        qreal pendingMins = 0;
        for (const Slot& c : slot)
            pendingMins += c.min;
        size_t k = 0;
        while (k < n) {
            const double prio = children[order[k]]->layoutPriority();
            size_t end = k;
            while (end < n && children[order[end]]->layoutPriority() == prio)
                ++end;
            for (size_t j = k; j < end; ++j) {
                const size_t i = order[j];
                pendingMins -= slot[i].min;
                // Children as flexible as this one share what is left equally.
                size_t left = 1;
                while (j + left < end && sameFlex(slot[order[j + left]].flex, slot[i].flex))
                    ++left;
                const qreal offer = offerFor(slot[i], remaining, pendingMins, left);
                slot[i].proposal = make(offer, crossP);
                slot[i].size = l.size(*children[i], slot[i].proposal);
                if (!std::isinf(remaining))
                    remaining -= mainOf(slot[i].size, axis);
            }
            k = end;
        }
    }

    // One child's share of `remaining` with `left` equally flexible children to share it.
    static qreal offerFor(const Slot& slot, qreal remaining, qreal pendingMins, size_t left) {
        if (std::isinf(remaining))
            return remaining;
        // Lower-priority groups keep their minimums; so do the siblings to come. An equal share
        // never takes a child below its own minimum while there is room for it (a text would
        // break inside a word).
        const qreal spare = remaining - pendingMins;
        const qreal offer =
            std::max(std::min(remaining / qreal(left), spare), std::min(slot.min, spare));
        return std::max<qreal>(0, offer);
    }

    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        return distribute(p, l).total;
    }

    void placeChildren(Placed& self, Layouter& l) const override {
        Distribution d = distribute(self.proposal, l);
        AxisScope scope(l, axis);
        const qreal crossLen = crossOf(self.frame.size(), axis);
        qreal pos = 0;
        self.children.reserve(children.size());
        for (size_t i = 0; i < children.size(); ++i) {
            const Slot& c = d.slots[i];
            pos += c.gap;
            const qreal cross = (crossLen - crossOf(c.size, axis)) * crossFactor;
            QPointF origin = axis == Axis::horizontal ? QPointF(pos, cross) : QPointF(cross, pos);
            l.place(*children[i], self.frame.topLeft() + origin, c.proposal, self);
            pos += mainOf(c.size, axis);
        }
    }

    Axis axis;
    qreal crossFactor;
    std::optional<qreal> spacing;
    std::vector<NodePtr> children;
};

class ZStackNode : public Node {
public:
    ZStackNode(Alignment alignment, Views views) : alignment(alignment), children(flatten(views)) {
        order.resize(children.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return children[a]->zIndex() < children[b]->zIndex();
        });
    }

    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        AxisScope scope(l, std::nullopt);
        qreal w = 0, h = 0;
        for (const NodePtr& c : children) {
            QSizeF s = l.size(*c, p);
            w = std::max(w, s.width());
            h = std::max(h, s.height());
        }
        return {w, h};
    }

    void placeChildren(Placed& self, Layouter& l) const override {
        AxisScope scope(l, std::nullopt);
        self.children.reserve(children.size());
        for (size_t i : order) {
            QSizeF s = l.size(*children[i], self.proposal);
            l.place(*children[i], alignedOrigin(self.frame, s, alignment), self.proposal, self);
        }
    }

    // Layers wholly hidden under an opaque one in front are not drawn (a screen's backdrop
    // over the window's).
    void paint(const Placed& self, PaintContext& ctx) const override {
        QPainter& p = ctx.painter;
        size_t first = 0;
        if (ctx.cull && p.opacity() >= 1 &&
            p.compositionMode() == QPainter::CompositionMode_SourceOver) {
            for (size_t i = self.children.size(); i-- > 1;)
                if (coversOpaquely(self.children[i], *ctx.cull, p.deviceTransform())) {
                    first = i;
                    break;
                }
        }
        ctx.paintChildren(self, first);
    }

    // The largest of the layers' opaque rectangles.
    std::optional<QRectF> opaqueRect(const Placed& self) const override {
        std::optional<QRectF> best;
        for (const Placed& c : self.children) {
            const std::optional<QRectF> r = c.node->opaqueRect(c);
            if (r && (!best || r->width() * r->height() > best->width() * best->height()))
                best = r;
        }
        return best;
    }

    Alignment alignment;
    std::vector<NodePtr> children;
    std::vector<size_t> order; // drawing order: by zIndex, then as given
};

class GroupNode : public ZStackNode {
public:
    explicit GroupNode(Views views) : ZStackNode(Alignment::center(), std::move(views)) {}
    const std::vector<NodePtr>* groupMembers() const override { return &children; }
    bool isEmpty() const override { return children.empty(); }
};

class SpacerNode : public Node {
public:
    explicit SpacerNode(qreal minLength) : minLength(minLength) {}
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        auto len = [&](const std::optional<qreal>& v) {
            return v ? std::max(minLength, *v) : minLength;
        };
        if (l.axis == Axis::horizontal)
            return {len(p.width), 0};
        if (l.axis == Axis::vertical)
            return {0, len(p.height)};
        return {len(p.width), len(p.height)};
    }
    void paint(const Placed&, PaintContext&) const override {}
    bool isSpacer() const override { return true; }
    qreal minLength;
};

class DividerNode : public Node {
public:
    // Across a horizontal stack the line stands upright; elsewhere it lies across.
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        if (l.axis == Axis::horizontal)
            return {1, p.height.value_or(0)};
        return {p.width.value_or(0), 1};
    }
    void paint(const Placed& self, PaintContext& ctx) const override {
        ctx.painter.fillRect(self.frame, QColor(0, 0, 0, 26));
    }
};

} // namespace
} // namespace detail

using namespace detail;

View VStack(HAlign alignment, std::optional<qreal> spacing, Views children) {
    return View(std::make_shared<const StackNode>(Axis::vertical, alignFactor(alignment), spacing,
                                                  std::move(children)));
}
View VStack(HAlign alignment, Views children) {
    return VStack(alignment, std::nullopt, std::move(children));
}
View VStack(Views children) {
    return VStack(HAlign::center, std::nullopt, std::move(children));
}
View HStack(VAlign alignment, std::optional<qreal> spacing, Views children) {
    return View(std::make_shared<const StackNode>(Axis::horizontal, alignFactor(alignment), spacing,
                                                  std::move(children)));
}
View HStack(VAlign alignment, Views children) {
    return HStack(alignment, std::nullopt, std::move(children));
}
View HStack(Views children) {
    return HStack(VAlign::center, std::nullopt, std::move(children));
}
View ZStack(Alignment alignment, Views children) {
    return View(std::make_shared<const ZStackNode>(alignment, std::move(children)));
}
View ZStack(Views children) {
    return ZStack(Alignment::center(), std::move(children));
}
View Group(Views children) {
    return View(std::make_shared<const GroupNode>(std::move(children)));
}
View Spacer(std::optional<qreal> minLength) {
    return View(std::make_shared<const SpacerNode>(
        std::max<qreal>(0, minLength.value_or(defaultSpacerLength))));
}
View Divider() {
    return View(std::make_shared<const DividerNode>());
}
View Color(Paint paint) {
    return Rectangle().fill(std::move(paint));
}

} // namespace vesklar::platform
