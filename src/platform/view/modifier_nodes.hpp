// Node types behind the layout, drawing and input modifiers (internal to the view layer).
#pragma once

#include "platform/view/focus.hpp"
#include "platform/view/node.hpp"
#include "platform/view/view.hpp"

namespace vesklar::platform::detail {

// Sizes to zero whatever is proposed, draws nothing and reports itself empty; View() builds one as
// the content of a default view.
class EmptyNode : public Node {
public:
    QSizeF sizeThatFits(const ProposedSize&, Layouter&) const override { return {0, 0}; }
    void paint(const Placed&, PaintContext&) const override {}
    bool isEmpty() const override { return true; }
};

// Insets its one child: the child is proposed the space less the insets, floored at zero per axis,
// and the node's size is the child's plus the insets.
class PaddingNode : public ModifierNode {
public:
    PaddingNode(NodePtr c, EdgeInsets insets) : ModifierNode(std::move(c)), insets(insets) {}
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override;
    void placeChildren(Placed& self, Layouter& l) const override;
    // Reports itself as no spacer, whatever its child reports.
    bool isSpacer() const override { return false; }
    EdgeInsets insets;
};

// Fixes the axes whose length is set and leaves the others to the child, then places the child
// within the frame by `alignment`.
class FixedFrameNode : public ModifierNode {
public:
    FixedFrameNode(NodePtr c, std::optional<qreal> w, std::optional<qreal> h, Alignment a)
        : ModifierNode(std::move(c)), width(w), height(h), alignment(a) {}
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override;
    void placeChildren(Placed& self, Layouter& l) const override;
    ProposedSize childProposal(const ProposedSize& p) const;
    // An unset axis follows the child; View::frame turns infinite lengths into unset ones, and a
    // negative length sizes the frame to zero on that axis.
    std::optional<qreal> width, height;
    Alignment alignment;
};

// Proposes the child the offered length clamped into the limits, then sizes itself from the
// child's size and the offered length (see flexProposal and flexSize).
class FlexFrameNode : public ModifierNode {
public:
    FlexFrameNode(NodePtr c, FlexFrame limits) : ModifierNode(std::move(c)), limits(limits) {}
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override;
    void placeChildren(Placed& self, Layouter& l) const override;
    ProposedSize childProposal(const ProposedSize& p) const;
    FlexFrame limits;
};

// Drops the proposal on each flagged axis, so the child picks its own length there; the node is
// the child's size and centres the child in its frame.
class FixedSizeNode : public ModifierNode {
public:
    FixedSizeNode(NodePtr c, bool h, bool v)
        : ModifierNode(std::move(c)), horizontal(h), vertical(v) {}
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override;
    void placeChildren(Placed& self, Layouter& l) const override;
    ProposedSize childProposal(const ProposedSize& p) const;
    bool horizontal, vertical;
};

// Only sets the layout priority a parent reads; size, placement and drawing come from the child.
class PriorityNode : public PassThroughNode {
public:
    PriorityNode(NodePtr c, double p) : PassThroughNode(std::move(c)), priority(p) {}
    double layoutPriority() const override { return priority; }
    double priority;
};

// Only sets the z index a parent reads; size, placement and drawing come from the child.
class ZIndexNode : public PassThroughNode {
public:
    ZIndexNode(NodePtr c, double z) : PassThroughNode(std::move(c)), z(z) {}
    double zIndex() const override { return z; }
    double z;
};

// A background (behind) or overlay (in front), proposed the content's size.
class LayerNode : public PassThroughNode {
public:
    // `behind` selects a background, placed before the content, or an overlay, placed after it.
    LayerNode(NodePtr c, NodePtr layer, Alignment a, bool behind)
        : PassThroughNode(std::move(c)), layer(std::move(layer)), alignment(a), behind(behind) {}
    void placeChildren(Placed& self, Layouter& l) const override;
    // Swapping a background for an overlay changes what is drawn, so `behind` is hashed too.
    void fingerprint(size_t& seed) const override;
    NodePtr layer;
    Alignment alignment;
    bool behind;
};

class ForegroundNode : public PassThroughNode {
public:
    // Replaces the foreground paint in the environment the content is drawn with.
    ForegroundNode(NodePtr c, Paint color)
        : PassThroughNode(std::move(c)), color(std::move(color)) {}
    void paint(const Placed& self, PaintContext& ctx) const override;
    void fingerprint(size_t& seed) const override;
    Paint color;
};

class OpacityNode : public PassThroughNode {
public:
    OpacityNode(NodePtr c, qreal v) : PassThroughNode(std::move(c)), value(v) {}
    void paint(const Placed& self, PaintContext& ctx) const override;
    // Matches paint: a value of zero, below zero or NaN is neither drawn nor hit.
    bool hitTestable() const override { return value > 0; }
    void fingerprint(size_t& seed) const override;
    qreal value;
};

// Offset and scale: move the drawing (and hit testing), not the layout.
class TransformNode : public PassThroughNode {
public:
    // Scales by `sx`, `sy` about `anchor` in the frame, then shifts by `dx`, `dy`.
    TransformNode(NodePtr c, qreal dx, qreal dy, qreal sx, qreal sy, UnitPoint anchor)
        : PassThroughNode(std::move(c)), dx(dx), dy(dy), sx(sx), sy(sy), anchor(anchor) {}
    void paint(const Placed& self, PaintContext& ctx) const override;
    bool hasRenderTransform() const override { return true; }
    QTransform renderTransform(const Placed& self) const override;
    void fingerprint(size_t& seed) const override;
    qreal dx, dy, sx, sy;
    UnitPoint anchor;
};

class TagNode : public PassThroughNode {
public:
    TagNode(NodePtr c, QString name) : PassThroughNode(std::move(c)), name(std::move(name)) {}
    QString tagName() const override { return name; }
    // Passes the child's opaque rectangle through as its own.
    std::optional<QRectF> opaqueRect(const Placed& self) const override {
        return childOpaqueRect(self);
    }
    QString name;
};

class HelpNode : public PassThroughNode {
public:
    HelpNode(NodePtr c, QString text) : PassThroughNode(std::move(c)), text(std::move(text)) {}
    QString tooltip() const override { return text; }
    QString text;
};

class TapNode : public PassThroughNode {
public:
    TapNode(NodePtr c, std::function<void()> action)
        : PassThroughNode(std::move(c)), action(std::move(action)) {}
    // The pointer refers to this node's own member, so it stays valid only while the node lives.
    const std::function<void()>* tapAction() const override { return &action; }
    std::function<void()> action;
};

class ButtonNode : public TapNode {
public:
    // A tap node that also gives focus a button target and draws its label dimmed when disabled.
    ButtonNode(NodePtr c, std::function<void()> action, FocusTarget focus)
        : TapNode(std::move(c), std::move(action)), focus(std::move(focus)) {}
    void paint(const Placed& self, PaintContext& ctx) const override;
    const FocusTarget* focusTarget() const override { return &focus; }
    FocusTarget focus;
};

class DisabledNode : public PassThroughNode {
public:
    DisabledNode(NodePtr c, bool d) : PassThroughNode(std::move(c)), disabled(d) {}
    // The flag stored here is reported as given; painting ORs it into the environment instead.
    void paint(const Placed& self, PaintContext& ctx) const override;
    std::optional<bool> disabledFlag() const override { return disabled; }
    // Disabled buttons draw dimmed: the flag is part of what is drawn.
    void fingerprint(size_t& seed) const override {
        Node::fingerprint(seed);
        hashCombine(seed, disabled);
    }
    bool disabled;
};

} // namespace vesklar::platform::detail
