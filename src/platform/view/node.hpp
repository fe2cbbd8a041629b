// The layout and drawing engine behind View: nodes, the two layout passes, the placed tree.
// Screens never touch this; custom containers and the host do.
#pragma once

#include "platform/view/geometry.hpp"
#include "platform/view/paint.hpp"

#include <QPainter>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vesklar::platform {
class View;
struct TextStyle;
}

namespace vesklar::platform::detail {

class Node;
using NodePtr = std::shared_ptr<const Node>;
struct MenuItems;
struct FocusTarget;

// A node after layout: where it landed (root coordinates, before offsets and scales) and the
// proposal it was placed with, which leaves such as text need again when drawing.
struct Placed {
    const Node* node = nullptr;
    QRectF frame;
    ProposedSize proposal;
    std::vector<Placed> children;
    std::shared_ptr<const void> data; // what a node keeps for drawing and input (scroll state)
    // A builder that asked for frames while it was laid out (a running clock or fade), and the
    // enclosing stack's axis it was laid out under: the host redraws it alone on each frame.
    bool animating = false;
    std::optional<Axis> axis;

    // The subtree's fingerprint relative to its own frame, worked out on first use: a placed
    // tree never changes, and layers ask for it on every paint.
    struct Fingerprint {
        size_t value = 0;
        bool known = false, stable = true;
    };
    mutable Fingerprint fingerprint;
};

class HostContext;

// One layout pass. Sizes are memoised per node, proposal and stack axis, so the repeated
// measuring that stacks do costs one computation per distinct question.
class Layouter {
public:
    Layouter();
    ~Layouter();
    Layouter(const Layouter&) = delete;
    Layouter& operator=(const Layouter&) = delete;

    QSizeF size(const Node& node, const ProposedSize& proposal);

    // Measures `node` for `proposal`, puts its top-left corner at `origin`, lays out its
    // children and appends it to `parent`.
    Placed& place(const Node& node, QPointF origin, const ProposedSize& proposal, Placed& parent);
    // The same with the node's top-left placed so that `anchor` of its frame lands on `at`.
    Placed& placeAnchored(const Node& node, QPointF at, UnitPoint anchor,
                          const ProposedSize& proposal, Placed& parent);

    // The root: measured for `proposal`, centred in `bounds`.
    Placed layoutRoot(const Node& node, const QRectF& bounds);

    // The axis of the nearest enclosing stack; spacers and dividers read it.
    std::optional<Axis> axis;

    // Builders that asked the host for frames while building in this pass.
    void markAnimating(const Node* builder) { animating_.push_back(builder); }
    bool isAnimating(const Node* builder) const {
        return std::find(animating_.begin(), animating_.end(), builder) != animating_.end();
    }

    // Keeps views made during layout (geometry readers) alive as long as the placed tree.
    const Node& adopt(const View& view);
    // A view built during layout, once per node and question (builders run once per pass).
    const Node& built(const Node* owner, qreal a, qreal b, const std::function<View()>& make);

    // The host the tree is laid out for: local state, the clock, input handlers. Off screen
    // it is a transient one, so state views start from their initial values.
    HostContext& host();
    void setHost(HostContext* host) { host_ = host; }

    struct Key {
        const Node* node;
        qreal w, h;
        signed char axis;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };

private:
    // The sizes answered in this pass. Stacks ask each child several questions and a report
    // asks tens of thousands, so the table is open-addressed in one block: a lookup is a probe
    // or two, and dropping the pass frees one allocation.
    class SizeMemo {
    public:
        SizeMemo() = default;
        SizeMemo(const SizeMemo&) = delete;
        SizeMemo& operator=(const SizeMemo&) = delete;
        ~SizeMemo();
        const QSizeF* find(const Key& key) const;
        void insert(const Key& key, QSizeF size);

    private:
        struct Slot {
            Key key{nullptr, 0, 0, 0};
            QSizeF size;
        };
        size_t slotOf(const Key& key) const;
        void grow();
        std::vector<Slot> slots_;
        size_t used_ = 0;
        static thread_local size_t lastSize_;
    };

    SizeMemo memo_;
    std::vector<NodePtr> adopted_;
    std::unordered_map<Key, const Node*, KeyHash> built_;
    std::vector<const Node*> animating_;
    HostContext* host_ = nullptr;
    std::unique_ptr<HostContext> ownHost_;
};

// What descendants inherit when drawn.
struct PaintEnv {
    std::optional<Paint> foreground;
    bool disabled = false;
};

class PaintContext {
public:
    PaintContext(QPainter& painter, qreal deviceScale)
        : painter(painter), deviceScale(deviceScale) {}
    // A context for drawing into a layer, inheriting `parent`'s environment.
    PaintContext(QPainter& painter, qreal deviceScale, const PaintEnv& parent)
        : painter(painter), deviceScale(deviceScale), root_(parent) {}

    QPainter& painter;
    qreal deviceScale; // device pixels per point, for layers (shadows, blur, clips)
    const PaintEnv& env() const { return *env_; }

    void paint(const Placed& placed);
    // Paints the children from the `from`th on (those beneath are hidden).
    void paintChildren(const Placed& placed, size_t from = 0);
    // Paints the children with a changed environment.
    void paintChildrenWith(const Placed& placed, const PaintEnv& env);

    // Children whose frames miss this rectangle (current layout coordinates) are skipped;
    // scroll views set it to what they show, nodes that move their children map it.
    std::optional<QRectF> cull;
    // Drawing into a layer that is cached and drawn again from there: what is drawn now is
    // drawn once.
    bool intoKeptLayer = false;

    // The foreground from the environment, or black.
    Paint foreground() const {
        return env_->foreground ? *env_->foreground : Paint(QColor(Qt::black));
    }

private:
    PaintEnv root_;
    const PaintEnv* env_ = &root_;
};

class Node {
public:
    virtual ~Node() = default;

    // The size for a proposal. Called through Layouter::size, which memoises it.
    virtual QSizeF sizeThatFits(const ProposedSize& proposal, Layouter& layouter) const = 0;
    // Places the children inside `self.frame` (already sized for `self.proposal`).
    virtual void placeChildren(Placed& self, Layouter& layouter) const;
    virtual void paint(const Placed& self, PaintContext& ctx) const;

    // The node whose size this one always has, if any (see PassThroughNode).
    virtual const Node* sizedAs() const { return nullptr; }
    virtual double layoutPriority() const { return 0; }
    virtual double zIndex() const { return 0; }
    // Default stack spacing is zero next to a spacer.
    virtual bool isSpacer() const { return false; }
    // Empty views take no space and no spacing in stacks.
    virtual bool isEmpty() const { return false; }
    // Views spliced into the stack that holds them (a group of stack members).
    virtual const std::vector<NodePtr>* groupMembers() const { return nullptr; }
    // Offsets, scales and scrolling move where the children draw, not where they are laid
    // out; the transform maps the children's layout coordinates to this node's.
    virtual bool hasRenderTransform() const { return false; }
    virtual QTransform renderTransform(const Placed&) const { return {}; }
    // A rectangle (layout coordinates) this node paints fully opaque at full opacity with a
    // source-over blend, if any: what lies beneath it there need not be drawn.
    virtual std::optional<QRectF> opaqueRect(const Placed&) const { return std::nullopt; }
    // Whether the children are cut off at this node's frame (clips, scroll views): hit
    // testing ignores points outside it.
    virtual bool clipsChildren() const { return false; }
    // Fully transparent views take no input, like the platform's.
    virtual bool hitTestable() const { return true; }
    // How far (points, layout coordinates) the drawing may reach beyond the frames of this
    // node and its children: shadows and blurs. Such a node redraws as a whole when anything
    // inside it changes.
    virtual qreal paintOverflow() const { return 0; }
    // A menu this node opens when clicked (menu buttons and menu pickers), for the host.
    virtual const MenuItems* menuItems() const { return nullptr; }
    // What the keyboard focus takes this node for, when it is a control (focus.hpp).
    virtual const FocusTarget* focusTarget() const { return nullptr; }

    // Tags, tooltips and actions, for tests and the host. Empty by default.
    virtual QString tagName() const { return {}; }
    virtual QString tooltip() const { return {}; }
    virtual const std::function<void()>* tapAction() const { return nullptr; }
    virtual std::optional<bool> disabledFlag() const { return std::nullopt; }
    // What a text view shows, for assistive technology.
    virtual const TextStyle* textStyle() const { return nullptr; }
    // A structural fingerprint of what the node draws, for caches of rendered layers.
    virtual void fingerprint(size_t& seed) const;
    // False when the fingerprint cannot stand for the drawing (immediate-mode canvases).
    virtual bool fingerprintStable() const { return true; }
};

// A node with one child that it lays out in its own frame; most modifiers are this.
class ModifierNode : public Node {
public:
    explicit ModifierNode(NodePtr child) : child(std::move(child)) {}
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const override {
        return l.size(*child, p);
    }
    void placeChildren(Placed& self, Layouter& l) const override;
    double layoutPriority() const override { return child->layoutPriority(); }
    double zIndex() const override { return child->zIndex(); }
    bool isSpacer() const override { return child->isSpacer(); }

    NodePtr child;
};

// A modifier that sizes exactly as its child (effects, tags, input, layers): layout asks the
// child directly, so a chain of them costs one question, not one per link.
class PassThroughNode : public ModifierNode {
public:
    using ModifierNode::ModifierNode;
    QSizeF sizeThatFits(const ProposedSize& p, Layouter& l) const final {
        return l.size(*child, p);
    }
    const Node* sizedAs() const final { return child.get(); }

protected:
    // What the single placed child paints opaque, for modifiers that draw as their child.
    static std::optional<QRectF> childOpaqueRect(const Placed& self);
};

// Whether every device pixel `area` (layout coordinates, a region being repainted) touches lies
// wholly inside the part `placed` paints opaque; `toDevice` maps layout coordinates to pixels.
bool coversOpaquely(const Placed& placed, const QRectF& area, const QTransform& toDevice);

void hashCombine(size_t& seed, size_t value);
void hashReal(size_t& seed, qreal v);
void hashString(size_t& seed, const QString& s);
void hashPaint(size_t& seed, const Paint& p);
// The fingerprint of a placed subtree, frames relative to `origin`.
size_t fingerprintTree(const Placed& placed, QPointF origin, bool* stable = nullptr);
// The same relative to its own frame, kept in `placed` after the first call; `stable` is
// cleared when the fingerprint cannot stand for the drawing.
size_t placedFingerprint(const Placed& placed, bool& stable);

} // namespace vesklar::platform::detail
