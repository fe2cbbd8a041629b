// The controls in reading order, the focus ring, and the focus that follows a control's place.
#include "platform/view/focus.hpp"

#include "platform/view/scroll_node.hpp"

#include <QPainterPathStroker>

namespace vesklar::platform::detail {

namespace {

// Passed by value into each recursion, so a change made for one subtree never reaches its
// siblings. `visible` is narrowed in root coordinates by clipping ancestors, `disabled` stays set
// once an ancestor is disabled, and `scrollers` lists the enclosing scroll nodes, outermost first.
struct WalkState {
    QTransform toRoot;
    QRectF visible;
    bool disabled = false;
    std::vector<const Placed*> scrollers;
};

// A depth-first preorder, so controls come out in the order of the children. A node that is not
// hit-testable prunes its whole subtree, and a control ends the descent, so controls nested inside
// one are not collected.
void collect(const Placed& p, WalkState s, bool withDisabled, std::vector<PlacedControl>& out) {
    if (!p.node->hitTestable())
        return;
    s.disabled = s.disabled || p.node->disabledFlag().value_or(false);
    if (const FocusTarget* target = p.node->focusTarget()) {
        if (!s.disabled || withDisabled)
            out.push_back(PlacedControl{&p, target, s.toRoot, s.toRoot.mapRect(p.frame), s.visible,
                                        s.disabled, s.scrollers});
        return;
    }
    // The node's own frame is mapped before its render transform is added, so that transform
    // affects only its children.
    if (p.node->clipsChildren())
        s.visible &= s.toRoot.mapRect(p.frame);
    if (dynamic_cast<const ScrollNode*>(p.node))
        s.scrollers.push_back(&p);
    if (p.node->hasRenderTransform())
        s.toRoot = p.node->renderTransform(p) * s.toRoot;
    for (const Placed& c : p.children)
        collect(c, s, withDisabled, out);
}

// The `index`th ring part below `p` (depth first), with the transform to the root at it.
const Placed* ringPart(const Placed& p, QTransform toRoot, int& index, QTransform& at) {
    // `index` is shared across the whole search and counts down on each ring part reached, so
    // index 1 skips the first ring part and returns the second. Ring parts are not searched
    // inside.
    if (dynamic_cast<const FocusRingNode*>(p.node)) {
        if (index-- == 0) {
            at = toRoot;
            return &p;
        }
        return nullptr;
    }
    if (p.node->hasRenderTransform())
        toRoot = p.node->renderTransform(p) * toRoot;
    for (const Placed& c : p.children)
        if (const Placed* found = ringPart(c, toRoot, index, at))
            return found;
    return nullptr;
}

bool sameRect(const QRectF& a, const QRectF& b) {
    // Each edge may differ by up to 1.5, so rounding in layout does not stop a background from
    // matching its part.
    constexpr qreal slack = 1.5;
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

// The outline of the first shape, breadth first, that fills `part`'s frame, in root coordinates.
std::optional<QPainterPath> outlineFilling(const Placed& part, const QTransform& toRoot) {
    struct Item {
        const Placed* p;
        QTransform t;
    };
    std::vector<Item> level{{&part, toRoot}};
    // A few levels: a control's shape is its background or the part itself, never deep inside.
    for (int depth = 0; depth < 8 && !level.empty(); ++depth) {
        std::vector<Item> next;
        for (const Item& it : level) {
            if (sameRect(it.p->frame, part.frame))
                if (std::optional<QPainterPath> o = shapeOutline(*it.p))
                    return it.t.map(*o);
            const QTransform inner =
                it.p->node->hasRenderTransform() ? it.p->node->renderTransform(*it.p) * it.t : it.t;
            for (const Placed& c : it.p->children)
                next.push_back({&c, inner});
        }
        level = std::move(next);
    }
    return std::nullopt;
}

} // namespace

std::vector<PlacedControl> controlsInReadingOrder(const Placed& tree, bool withDisabled) {
    std::vector<PlacedControl> out;
    WalkState s;
    // An effectively unbounded start, so controls without a clipping ancestor are never cut.
    s.visible = QRectF(-1e9, -1e9, 2e9, 2e9);
    collect(tree, std::move(s), withDisabled, out);
    return out;
}

QPainterPath focusRingPath(const PlacedControl& control) {
    const FocusTarget& t = *control.target;
    // A radio group's ring goes round its selected option's dot, or its first one.
    int index = t.kind == FocusTarget::Kind::radioGroup ? std::max(0, t.selected) : 0;
    QTransform at = control.toRoot;
    const Placed* part = ringPart(*control.placed, control.toRoot, index, at);
    // Without a ring part, the ring goes round the control's whole frame; without a shape outline,
    // round a rectangle with corners of 4.
    if (!part) {
        part = control.placed;
        at = control.toRoot;
    }
    QPainterPath outline;
    if (std::optional<QPainterPath> o = outlineFilling(*part, at)) {
        outline = *o;
    } else {
        outline.addRoundedRect(at.mapRect(part->frame), 4, 4);
    }
    // A band of 3 points outside the outline, as the platform draws its keyboard focus.
    QPainterPathStroker stroker;
    stroker.setWidth(6);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The stroke is centred on the outline, so removing the filled outline leaves the outer 3
    // points.
    QPainterPath ring = stroker.createStroke(outline).subtracted(outline);
    QPainterPath visible;
    visible.addRect(control.visible);
    // Cut to the control's visible area, so the part of the ring under a clipping ancestor is not
    // drawn.
    return ring.intersected(visible);
}

std::optional<PlacedControl> Focus::focused(const Scene& scene) const {
    // Focus held on a layer that is no longer the top one, for example below a sheet, counts as no
    // focus.
    if (!place_ || scene.empty() || layer_ != scene.layers.size() - 1)
        return std::nullopt;
    for (PlacedControl& c : controlsInReadingOrder(scene.top().tree))
        if (c.target->place == *place_)
            return std::move(c);
    return std::nullopt;
}

std::optional<PlacedControl> Focus::move(const Scene& scene, bool forward) {
    if (scene.empty())
        return std::nullopt;
    std::vector<PlacedControl> controls = controlsInReadingOrder(scene.top().tree);
    if (controls.empty()) {
        place_.reset();
        return std::nullopt;
    }
    const size_t n = controls.size();
    // With no focus on the top layer, or a place no longer found, focus goes to the first control
    // moving forward and the last moving backward.
    size_t next = forward ? 0 : n - 1;
    if (place_ && layer_ == scene.layers.size() - 1) {
        for (size_t i = 0; i < n; ++i)
            if (controls[i].target->place == *place_) {
                // Wraps around. With 4 controls, forward from index 3 gives 0, and backward from 0
                // gives 3.
                next = forward ? (i + 1) % n : (i + n - 1) % n;
                break;
            }
    }
    place_ = controls[next].target->place;
    layer_ = scene.layers.size() - 1;
    return std::move(controls[next]);
}

void Focus::sync(const Scene& scene) {
    // Clears a focus whose control is gone or whose layer is no longer the top one.
    if (place_ && !focused(scene))
        place_.reset();
}

} // namespace vesklar::platform::detail
