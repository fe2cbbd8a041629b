// The layout pass, the paint walk and node defaults.
#include "platform/view/node.hpp"

#include "platform/view/host_context.hpp"
#include "platform/view/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesklar::platform::detail {

void hashCombine(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void hashReal(size_t& seed, qreal v) {
    if (v == 0)
        v = 0; // one hash for +0 and -0
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    hashCombine(seed, size_t(bits));
}

void hashString(size_t& seed, const QString& s) {
    hashCombine(seed, qHash(s));
}

void hashPaint(size_t& seed, const Paint& p) {
    if (auto* c = p.color()) {
        hashCombine(seed, c->rgba64());
        return;
    }
    const LinearGradient& g = *p.gradient();
    hashReal(seed, g.start.x);
    hashReal(seed, g.start.y);
    hashReal(seed, g.end.x);
    hashReal(seed, g.end.y);
    for (auto& s : g.stops) {
        hashReal(seed, s.location);
        hashCombine(seed, s.color.rgba64());
    }
}

size_t Layouter::KeyHash::operator()(const Key& k) const {
    size_t seed = std::hash<const void*>()(k.node);
    hashReal(seed, k.w);
    hashReal(seed, k.h);
    hashCombine(seed, size_t(k.axis));
    return seed;
}

namespace {
// Unspecified proposals are keyed as NaN (never a real proposal).
qreal keyOf(const std::optional<qreal>& v) {
    return v ? *v : std::numeric_limits<qreal>::quiet_NaN();
}
} // namespace

namespace {
// Damaged data can reach layout as NaN or negative lengths: they are offered as nothing.
ProposedSize sane(const ProposedSize& p) {
    auto fix = [](const std::optional<qreal>& v) -> std::optional<qreal> {
        if (!v)
            return v;
        if (std::isnan(*v) || *v < 0)
            return 0.0;
        return v;
    };
    return {fix(p.width), fix(p.height)};
}
} // namespace

QSizeF Layouter::size(const Node& node, const ProposedSize& rawProposal) {
    const ProposedSize proposal = sane(rawProposal);
    Key key{&node, keyOf(proposal.width), keyOf(proposal.height),
            static_cast<signed char>(axis ? int(*axis) + 1 : 0)};
    // NaN keys compare unequal; normalise them to a fixed bit pattern for lookups.
    if (std::isnan(key.w))
        key.w = -1e300;
    if (std::isnan(key.h))
        key.h = -1e300;
    if (auto it = memo_.find(key); it != memo_.end())
        return it->second;
    QSizeF s = node.sizeThatFits(proposal, *this);
    // Guard against damaged input turning sizes into NaN or negatives.
    qreal w = std::isnan(s.width()) ? 0 : std::max<qreal>(0, s.width());
    qreal h = std::isnan(s.height()) ? 0 : std::max<qreal>(0, s.height());
    s = QSizeF(w, h);
    memo_.emplace(key, s);
    return s;
}

Placed& Layouter::place(const Node& node, QPointF origin, const ProposedSize& rawProposal,
                        Placed& parent) {
    const ProposedSize proposal = sane(rawProposal);
    if (std::isnan(origin.x()) || std::isnan(origin.y()))
        origin = QPointF(0, 0);
    QSizeF s = size(node, proposal);
    Placed child;
    child.node = &node;
    child.frame = QRectF(origin, s);
    child.proposal = proposal;
    parent.children.push_back(std::move(child));
    Placed& placed = parent.children.back();
    node.placeChildren(placed, *this);
    return parent.children.back();
}

Placed& Layouter::placeAnchored(const Node& node, QPointF at, UnitPoint anchor,
                                const ProposedSize& proposal, Placed& parent) {
    QSizeF s = size(node, proposal);
    QPointF origin(at.x() - s.width() * anchor.x, at.y() - s.height() * anchor.y);
    return place(node, origin, proposal, parent);
}

Placed Layouter::layoutRoot(const Node& node, const QRectF& bounds) {
    Placed holder;
    ProposedSize p(bounds.size());
    QSizeF s = size(node, p);
    place(node, alignedOrigin(bounds, s, Alignment::center()), p, holder);
    return std::move(holder.children.front());
}

Layouter::Layouter() {
    memo_.reserve(4096);
}
Layouter::~Layouter() = default;

HostContext& Layouter::host() {
    if (host_)
        return *host_;
    if (!ownHost_)
        ownHost_ = std::make_unique<HostContext>();
    return *ownHost_;
}

const Node& Layouter::built(const Node* owner, qreal a, qreal b,
                            const std::function<View()>& make) {
    Key key{owner, a, b, 0};
    if (auto it = built_.find(key); it != built_.end())
        return *it->second;
    const Node& n = adopt(make());
    built_.emplace(key, &n);
    return n;
}

const Node& Layouter::adopt(const View& view) {
    adopted_.push_back(view.node());
    return *adopted_.back();
}

void Node::placeChildren(Placed&, Layouter&) const {}

void Node::paint(const Placed& self, PaintContext& ctx) const {
    ctx.paintChildren(self);
}

void Node::fingerprint(size_t& seed) const {
    // Nodes that draw nothing of their own still count by kind.
    hashCombine(seed, std::hash<std::string_view>()(typeid(*this).name()));
}

void ModifierNode::placeChildren(Placed& self, Layouter& l) const {
    l.place(*child, self.frame.topLeft(), self.proposal, self);
}

void PaintContext::paint(const Placed& placed) {
    placed.node->paint(placed, *this);
}

void PaintContext::paintChildren(const Placed& placed) {
    for (const Placed& c : placed.children) {
        if (cull && !c.frame.intersects(*cull) && !c.frame.isEmpty())
            continue;
        c.node->paint(c, *this);
    }
}

void PaintContext::paintChildrenWith(const Placed& placed, const PaintEnv& env) {
    const PaintEnv* saved = env_;
    env_ = &env;
    paintChildren(placed);
    env_ = saved;
}

size_t fingerprintTree(const Placed& placed, QPointF origin, bool* stable) {
    size_t seed = 0;
    std::vector<const Placed*> stack{&placed};
    while (!stack.empty()) {
        const Placed* p = stack.back();
        stack.pop_back();
        p->node->fingerprint(seed);
        if (stable && !p->node->fingerprintStable())
            *stable = false;
        hashReal(seed, p->frame.x() - origin.x());
        hashReal(seed, p->frame.y() - origin.y());
        hashReal(seed, p->frame.width());
        hashReal(seed, p->frame.height());
        hashCombine(seed, p->children.size());
        for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return seed;
}

} // namespace vesklar::platform::detail
