// Layout and drawing modifiers: padding, frames, fixed size, layers, transforms, tags, input.
#include "platform/view/effect_nodes.hpp"
#include "platform/view/modifier_nodes.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_place.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar::platform {
namespace detail {

namespace {
// Takes `by` off a proposed length without going below zero, and leaves an unset length unset.
// Example: 10 less 16 gives 0.
std::optional<qreal> shrink(const std::optional<qreal>& v, qreal by) {
    if (!v)
        return v;
    return std::max<qreal>(0, *v - by);
}
} // namespace

// --- padding

QSizeF PaddingNode::sizeThatFits(const ProposedSize& p, Layouter& l) const {
    const qreal h = insets.leading + insets.trailing, v = insets.top + insets.bottom;
    // Example: insets of 8 on every side and a proposal of 100 by 50 propose the child 84 by 34; a
    // child answering 84 by 20 makes the node 100 by 36.
    QSizeF c = l.size(*child, {shrink(p.width, h), shrink(p.height, v)});
    return {c.width() + h, c.height() + v};
}

void PaddingNode::placeChildren(Placed& self, Layouter& l) const {
    const qreal h = insets.leading + insets.trailing, v = insets.top + insets.bottom;
    // The child gets the same shrunk proposal as in sizeThatFits, so it measures the same and its
    // place fits the node's frame.
    l.place(*child, self.frame.topLeft() + QPointF(insets.leading, insets.top),
            {shrink(self.proposal.width, h), shrink(self.proposal.height, v)}, self);
}

// --- fixed frame

ProposedSize FixedFrameNode::childProposal(const ProposedSize& p) const {
    // A set axis overrides the proposal; an unset one passes the parent's proposal through.
    return {width ? width : p.width, height ? height : p.height};
}

QSizeF FixedFrameNode::sizeThatFits(const ProposedSize& p, Layouter& l) const {
    QSizeF c = l.size(*child, childProposal(p));
    // The child is still measured so that unset axes can follow it.
    return {width ? std::max<qreal>(0, *width) : c.width(),
            height ? std::max<qreal>(0, *height) : c.height()};
}

void FixedFrameNode::placeChildren(Placed& self, Layouter& l) const {
    ProposedSize cp = childProposal(self.proposal);
    QSizeF c = l.size(*child, cp);
    // The child is measured again with the same proposal; one larger than the frame hangs over its
    // edges as `alignment` puts it.
    l.place(*child, alignedOrigin(self.frame, c, alignment), cp, self);
}

// --- flexible frame

namespace {
// An unset proposal becomes the ideal length, which may itself be unset; a set one is raised to
// the minimum, then lowered to the maximum, so the maximum wins when they cross. Example with
// minimum 50 and maximum 200: 30 gives 50, 300 gives 200, 120 stays 120.
std::optional<qreal> flexProposal(const std::optional<qreal>& p, const std::optional<qreal>& mn,
                                  const std::optional<qreal>& ideal,
                                  const std::optional<qreal>& mx) {
    if (!p)
        return ideal;
    qreal v = *p;
    if (mn && *mn > v)
        v = *mn;
    if (mx && *mx < v)
        v = *mx;
    return v;
}

// The offered length is the proposal, else the ideal, else the child's length. A minimum shrinks
// the child towards the offer but never below itself; a maximum grows it towards the offer but
// never above itself. Example with only an infinite maximum: child 100, offer 400 gives 400, the
// frame fills the offer; with only a minimum of 50: child 100 gives 100, child 30 gives 50.
qreal flexSize(const std::optional<qreal>& p, qreal child, const std::optional<qreal>& mn,
               const std::optional<qreal>& ideal, const std::optional<qreal>& mx) {
    // With neither limit the frame is the child's size, even when an ideal length is set.
    if (!mn && !mx)
        return child;
    const qreal offered = p ? *p : (ideal ? *ideal : child);
    qreal r = child;
    if (mn)
        r = std::max(*mn, std::min(r, offered));
    if (mx)
        r = std::min(*mx, std::max(r, offered));
    return r;
}
} // namespace

ProposedSize FlexFrameNode::childProposal(const ProposedSize& p) const {
    return {flexProposal(p.width, limits.minWidth, limits.idealWidth, limits.maxWidth),
            flexProposal(p.height, limits.minHeight, limits.idealHeight, limits.maxHeight)};
}

QSizeF FlexFrameNode::sizeThatFits(const ProposedSize& p, Layouter& l) const {
    QSizeF c = l.size(*child, childProposal(p));
    return {flexSize(p.width, c.width(), limits.minWidth, limits.idealWidth, limits.maxWidth),
            flexSize(p.height, c.height(), limits.minHeight, limits.idealHeight, limits.maxHeight)};
}

void FlexFrameNode::placeChildren(Placed& self, Layouter& l) const {
    ProposedSize cp = childProposal(self.proposal);
    QSizeF c = l.size(*child, cp);
    l.place(*child, alignedOrigin(self.frame, c, limits.alignment), cp, self);
}

// --- fixed size

ProposedSize FixedSizeNode::childProposal(const ProposedSize& p) const {
    // A dropped axis gets std::nullopt; the other keeps the parent's proposal.
    return {horizontal ? std::nullopt : p.width, vertical ? std::nullopt : p.height};
}

QSizeF FixedSizeNode::sizeThatFits(const ProposedSize& p, Layouter& l) const {
    return l.size(*child, childProposal(p));
}

void FixedSizeNode::placeChildren(Placed& self, Layouter& l) const {
    ProposedSize cp = childProposal(self.proposal);
    QSizeF c = l.size(*child, cp);
    // A child larger than the frame hangs over both sides equally.
    l.place(*child, alignedOrigin(self.frame, c, Alignment::center()), cp, self);
}

// --- background and overlay

void LayerNode::placeChildren(Placed& self, Layouter& l) const {
    // The layer is proposed exactly the content's frame size, and the layouter's axis is cleared
    // while it is measured and placed, then restored for the content.
    auto placeLayer = [&] {
        ProposedSize lp(self.frame.size());
        std::optional<Axis> saved = l.axis;
        l.axis.reset();
        QSizeF s = l.size(*layer, lp);
        l.place(*layer, alignedOrigin(self.frame, s, alignment), lp, self);
        l.axis = saved;
    };
    if (behind)
        placeLayer();
    // The content keeps the node's own proposal and top left, so the layer has no say in where it
    // goes.
    l.place(*child, self.frame.topLeft(), self.proposal, self);
    if (!behind)
        placeLayer();
}

void LayerNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashCombine(seed, behind);
}

// --- drawing modifiers

void ForegroundNode::paint(const Placed& self, PaintContext& ctx) const {
    // A copy of the environment carries the new foreground down; the enclosing environment is left
    // as it was.
    PaintEnv env = ctx.env();
    env.foreground = color;
    ctx.paintChildrenWith(self, env);
}

void ForegroundNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashPaint(seed, color);
}

void OpacityNode::paint(const Placed& self, PaintContext& ctx) const {
    if (!(value > 0))
        return;
    QPainter& p = ctx.painter;
    const qreal saved = p.opacity();
    // Multiplies the opacity already in force, capped at 1: 0.5 inside 0.5 draws at 0.25; restored
    // afterwards for the siblings.
    p.setOpacity(saved * std::min<qreal>(value, 1));
    ctx.paintChildren(self);
    p.setOpacity(saved);
}

void OpacityNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashReal(seed, value);
}

void TransformNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    const QTransform saved = p.transform();
    const QTransform t = renderTransform(self);
    p.setTransform(t, true);
    const std::optional<QRectF> savedCull = ctx.cull;
    // The cull rectangle is in the parent's coordinates, so it is mapped back through the inverse
    // transform to still test the children in their own.
    if (ctx.cull)
        ctx.cull = t.inverted().mapRect(*ctx.cull);
    ctx.paintChildren(self);
    ctx.cull = savedCull;
    p.setTransform(saved);
}

// Maps a point p to (p - a) scaled, plus a, plus the offset. Example: frame 0,0 to 100,100, centre
// anchor (50,50), scale 2: the centre stays put and the top left goes to (-50,-50).
QTransform TransformNode::renderTransform(const Placed& self) const {
    QPointF a = anchor.in(self.frame);
    QTransform t;
    t.translate(dx + a.x(), dy + a.y());
    t.scale(sx, sy);
    t.translate(-a.x(), -a.y());
    return t;
}

void TransformNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashReal(seed, dx);
    hashReal(seed, dy);
    hashReal(seed, sx);
    hashReal(seed, sy);
}

void DisabledNode::paint(const Placed& self, PaintContext& ctx) const {
    PaintEnv env = ctx.env();
    // ORed with the enclosing flag, so disabled(false) inside disabled(true) stays disabled.
    env.disabled = env.disabled || disabled;
    ctx.paintChildrenWith(self, env);
}

void ButtonNode::paint(const Placed& self, PaintContext& ctx) const {
    // A disabled plain button shows its label dimmed, as the platform's plain style does.
    if (!ctx.env().disabled) {
        ctx.paintChildren(self);
        return;
    }
    QPainter& p = ctx.painter;
    const qreal saved = p.opacity();
    // Draws the label at 0.45 of the opacity in force, restored afterwards.
    p.setOpacity(saved * 0.45);
    ctx.paintChildren(self);
    p.setOpacity(saved);
}

} // namespace detail

using namespace detail;

namespace {
// Builds an immutable node of type N over `child`, passing the remaining arguments to its
// constructor after the child.
template <typename N, typename... A> View wrap(const NodePtr& child, A&&... args) {
    return View(std::make_shared<const N>(child, std::forward<A>(args)...));
}
} // namespace

View::View() : node_(std::make_shared<const EmptyNode>()) {}

View View::padding(qreal all) const {
    return padding(EdgeInsets::all(all));
}

// Sets `length` on each named edge only; the edges not named keep EdgeInsets' defaults.
View View::padding(Edge edges, qreal length) const {
    EdgeInsets in;
    if (contains(edges, Edge::top))
        in.top = length;
    if (contains(edges, Edge::leading))
        in.leading = length;
    if (contains(edges, Edge::bottom))
        in.bottom = length;
    if (contains(edges, Edge::trailing))
        in.trailing = length;
    return padding(in);
}

View View::padding(EdgeInsets insets) const {
    return wrap<PaddingNode>(node_, insets);
}

View View::frame(std::optional<qreal> width, std::optional<qreal> height,
                 Alignment alignment) const {
    // No view can be infinitely large: such an axis follows the child, as if left unset.
    auto finiteOrUnset = [](std::optional<qreal> v) {
        // Only infinity is dropped; finite lengths, negative ones included, stay.
        return v && std::isinf(*v) ? std::nullopt : v;
    };
    return wrap<FixedFrameNode>(node_, finiteOrUnset(width), finiteOrUnset(height), alignment);
}

View View::frame(const FlexFrame& limits) const {
    return wrap<FlexFrameNode>(node_, limits);
}

View View::maxWidth(qreal width, Alignment alignment) const {
    // Sets only a maximum width: the frame takes up the offered width up to `width`, and the
    // height follows the child.
    return frame(FlexFrame{.maxWidth = width, .alignment = alignment});
}

View View::maxSize(Alignment alignment) const {
    // Infinite maximums on both axes make flexSize take every offered length, so the frame fills
    // the proposal.
    return frame(FlexFrame{.maxWidth = infinity, .maxHeight = infinity, .alignment = alignment});
}

View View::fixedSize(bool horizontal, bool vertical) const {
    return wrap<FixedSizeNode>(node_, horizontal, vertical);
}

View View::layoutPriority(double priority) const {
    return wrap<PriorityNode>(node_, priority);
}

View View::zIndex(double z) const {
    return wrap<ZIndexNode>(node_, z);
}

View View::background(View layer, Alignment alignment) const {
    return wrap<LayerNode>(node_, layer.node(), alignment, true);
}

View View::overlay(View layer, Alignment alignment) const {
    return wrap<LayerNode>(node_, layer.node(), alignment, false);
}

View View::foreground(Paint paint) const {
    return wrap<ForegroundNode>(node_, std::move(paint));
}

View View::opacity(qreal opacity) const {
    return wrap<OpacityNode>(node_, opacity);
}

namespace {
// Radii, offsets and scales computed from damaged numbers leave the drawing as it is.
qreal finiteOr(qreal v, qreal fallback) {
    // Infinities and NaN both fail std::isfinite and take the fallback.
    return std::isfinite(v) ? v : fallback;
}
} // namespace

View View::shadow(QColor color, qreal radius, qreal x, qreal y) const {
    return wrap<ShadowNode>(node_, color, finiteOr(radius, 0), finiteOr(x, 0), finiteOr(y, 0));
}

View View::blur(qreal radius) const {
    return wrap<BlurNode>(node_, finiteOr(radius, 0));
}

View View::offset(qreal x, qreal y) const {
    // With a scale of 1 the anchor has no effect.
    return wrap<TransformNode>(node_, finiteOr(x, 0), finiteOr(y, 0), 1.0, 1.0,
                               UnitPoint::center());
}

View View::scaleEffect(qreal scale, UnitPoint anchor) const {
    return scaleEffect(scale, scale, anchor);
}

View View::scaleEffect(qreal sx, qreal sy, UnitPoint anchor) const {
    // A non-finite scale falls back to 1, leaving the drawing at its size.
    return wrap<TransformNode>(node_, 0.0, 0.0, finiteOr(sx, 1), finiteOr(sy, 1), anchor);
}

View View::clipShape(const Shape& shape) const {
    return wrap<ClipNode>(node_, shape);
}

View View::clipped() const {
    return clipShape(Rectangle());
}

View View::drawingGroup() const {
    return wrap<DrawingGroupNode>(node_);
}

View View::tag(const QString& name) const {
    return wrap<TagNode>(node_, name);
}

View View::help(const QString& tooltip) const {
    return wrap<HelpNode>(node_, tooltip);
}

View View::onTapGesture(std::function<void()> action) const {
    return wrap<TapNode>(node_, std::move(action));
}

View View::disabled(bool disabled) const {
    return wrap<DisabledNode>(node_, disabled);
}

// The label becomes the child of a button node whose focus target is a button.
View Button(std::function<void()> action, View label) {
    return View(std::make_shared<const ButtonNode>(
        label.node(), std::move(action),
        FocusTarget{FocusTarget::Kind::button, placeFor(QStringLiteral("button"))}));
}

} // namespace vesklar::platform
