// The layout pass, the paint walk and node defaults.
#include "platform/view/node.hpp"

#include "platform/view/host_context.hpp"
#include "platform/view/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesklar::platform::detail {

// Mixes `value` into `seed` together with shifted copies of the seed itself, so the result depends
// on the order of the values: hashing a then b gives a different seed than b then a.
void hashCombine(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Hashes the bit pattern of the value, so two lengths hash alike only when their bits are equal;
// +0 and -0 have different bits, hence the step below.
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

// A Paint that is not a colour holds a gradient, so the gradient can be read here without a check.
// Its end points and every stop, in order, go into the seed.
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

// Hashes the same four fields that Key's == compares, so equal keys always hash alike in the
// `built_` map.
size_t Layouter::KeyHash::operator()(const Key& k) const {
    size_t seed = std::hash<const void*>()(k.node);
    hashReal(seed, k.w);
    hashReal(seed, k.h);
    hashCombine(seed, size_t(k.axis));
    return seed;
}

namespace {

// Unspecified proposals are keyed as a length no proposal has (NaN would never compare equal).
constexpr qreal unspecifiedKey = -1e300;

// Sizes are keyed only after `sane`, which turns negative lengths into 0, so no specified proposal
// can collide with this value.
qreal keyOf(const std::optional<qreal>& v) {
    return v ? *v : unspecifiedKey;
}

// Damaged data can reach layout as NaN or negative lengths: they are offered as nothing.
std::optional<qreal> saneLength(const std::optional<qreal>& v) {
    // `!(*v >= 0)` is also true for NaN, because any comparison with NaN is false. For example, -5
    // and NaN become 0, 12 stays 12, and an unspecified length stays unspecified.
    if (v && !(*v >= 0))
        return 0.0;
    return v;
}

ProposedSize sane(const ProposedSize& p) {
    return {saneLength(p.width), saneLength(p.height)};
}

uint64_t bitsOf(qreal v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

} // namespace

// The mask needs the table size to be a power of two. Sizes start at a power of two and only
// double, and `lastSize_` is always taken from a table size. The shift folds high bits into the
// low bits that the mask keeps.
size_t Layouter::SizeMemo::slotOf(const Key& k) const {
    // Keys differ mostly in the node's address and the proposal's lengths: mix them cheaply.
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.node)) * 0x9e3779b97f4a7c15ULL;
    h ^= bitsOf(k.w) * 0xc2b2ae3d27d4eb4fULL;
    h ^= (bitsOf(k.h) + uint64_t(k.axis)) * 0x165667b19e3779f9ULL;
    h ^= h >> 29;
    return size_t(h) & (slots_.size() - 1);
}

// Linear probing with no deletions: an empty slot (null node) ends a key's chain. `insert` keeps
// at least half the slots empty, so the loop always reaches one.
const QSizeF* Layouter::SizeMemo::find(const Key& key) const {
    if (slots_.empty())
        return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.key.node)
            return nullptr;
        if (s.key == key)
            return &s.size;
    }
}

// Grows before the table is more than half full. With 1024 slots and 512 used, (513)·2 = 1026 >
// 1024, so the table grows to 2048. An empty table always grows first. Writing over an existing
// key leaves `used_` unchanged.
void Layouter::SizeMemo::insert(const Key& key, QSizeF size) {
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    const size_t mask = slots_.size() - 1;
    size_t i = slotOf(key);
    while (slots_[i].key.node && !(slots_[i].key == key))
        i = (i + 1) & mask;
    if (!slots_[i].key.node)
        ++used_;
    slots_[i] = Slot{key, size};
}

// The size of this thread's last table: a screen's passes ask about as many questions each
// time, so the table is made that large at once instead of growing through every size.
thread_local size_t Layouter::SizeMemo::lastSize_ = 1024;

// Records this table's size for the next table on this thread.
Layouter::SizeMemo::~SizeMemo() {
    if (!slots_.empty())
        lastSize_ = slots_.size();
}

// The first growth takes the thread's last size, clamped to 1024 to 2^20 slots; later growths
// double. Entries are reinserted because each slot depends on the table size.
void Layouter::SizeMemo::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? std::clamp<size_t>(lastSize_, 1024, 1u << 20) : old.size() * 2,
                  Slot{});
    used_ = 0;
    for (const Slot& s : old)
        if (s.key.node)
            insert(s.key, s.size);
}

// Follows `sizedAs` to the innermost node, so a chain of pass-through modifiers shares one memo
// entry.
QSizeF Layouter::size(const Node& asked, const ProposedSize& rawProposal) {
    const Node* sized = &asked;
    while (const Node* inner = sized->sizedAs())
        sized = inner;
    const Node& node = *sized;
    const ProposedSize proposal = sane(rawProposal);
    // The axis is stored as 0 for no axis and as the axis plus 1 otherwise, so having no axis
    // never matches an axis whose value is 0.
    const Key key{&node, keyOf(proposal.width), keyOf(proposal.height),
                  static_cast<signed char>(axis ? int(*axis) + 1 : 0)};
    if (const QSizeF* known = memo_.find(key))
        return *known;
    // May call `size` again for the children; each of those answers is memoised too.
    QSizeF s = node.sizeThatFits(proposal, *this);
    // Guard against damaged input turning sizes into NaN or negatives.
    qreal w = std::isnan(s.width()) ? 0 : std::max<qreal>(0, s.width());
    qreal h = std::isnan(s.height()) ? 0 : std::max<qreal>(0, s.height());
    s = QSizeF(w, h);
    memo_.insert(key, s);
    return s;
}

// The child is appended to `parent` before its own children are laid out. `placeChildren` appends
// to the child's own list, not to `parent`'s.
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
    // For example, anchor (0.5, 0.5) at (100, 100) for a 40×20 node gives origin (80, 90).
    QPointF origin(at.x() - s.width() * anchor.x, at.y() - s.height() * anchor.y);
    return place(node, origin, proposal, parent);
}

// `holder` only collects the placed root, which is moved out as its sole child.
Placed Layouter::layoutRoot(const Node& node, const QRectF& bounds) {
    Placed holder;
    ProposedSize p(bounds.size());
    QSizeF s = size(node, p);
    place(node, alignedOrigin(bounds, s, Alignment::center()), p, holder);
    return std::move(holder.children.front());
}

Layouter::Layouter() = default;
Layouter::~Layouter() = default;

// Without a host set, a private one is made on first use and kept for the Layouter's life.
HostContext& Layouter::host() {
    if (host_)
        return *host_;
    if (!ownHost_)
        ownHost_ = std::make_unique<HostContext>();
    return *ownHost_;
}

// The key uses axis 0, so a given owner and (a, b) run `make` once per Layouter. Later calls
// return the same adopted node.
const Node& Layouter::built(const Node* owner, qreal a, qreal b,
                            const std::function<View()>& make) {
    Key key{owner, a, b, 0};
    if (auto it = built_.find(key); it != built_.end())
        return *it->second;
    const Node& n = adopt(make());
    built_.emplace(key, &n);
    return n;
}

// `adopted_` keeps a shared reference to the node, so the returned reference stays valid while the
// Layouter lives.
const Node& Layouter::adopt(const View& view) {
    adopted_.push_back(view.node());
    return *adopted_.back();
}

void Node::placeChildren(Placed&, Layouter&) const {}

void Node::paint(const Placed& self, PaintContext& ctx) const {
    ctx.paintChildren(self);
}

void Node::fingerprint(size_t& seed) const {
    // Nodes that draw nothing of their own still count by kind. The name's address stands for
    // the kind within the process, which is as long as any fingerprint is kept.
    hashCombine(seed, reinterpret_cast<uintptr_t>(typeid(*this).name()));
}

// Uses the same proposal the child was sized with in `sizeThatFits`, so the `size` call inside
// `place` is answered from the memo.
void ModifierNode::placeChildren(Placed& self, Layouter& l) const {
    l.place(*child, self.frame.topLeft(), self.proposal, self);
}

void PaintContext::paint(const Placed& placed) {
    placed.node->paint(placed, *this);
}

// An empty rectangle never intersects anything, so children with empty frames are painted even
// when they lie outside the cull rectangle.
void PaintContext::paintChildren(const Placed& placed, size_t from) {
    for (size_t i = from; i < placed.children.size(); ++i) {
        const Placed& c = placed.children[i];
        if (cull && !c.frame.intersects(*cull) && !c.frame.isEmpty())
            continue;
        c.node->paint(c, *this);
    }
}

// The previous environment is restored afterwards, so nested calls nest their environments. `env`
// must outlive the call.
void PaintContext::paintChildrenWith(const Placed& placed, const PaintEnv& env) {
    const PaintEnv* saved = env_;
    env_ = &env;
    paintChildren(placed);
    env_ = saved;
}

// Walks the tree depth-first with an explicit stack. Children are pushed in reverse so they pop in
// order, giving the same order as a recursive pre-order walk.
size_t fingerprintTree(const Placed& placed, QPointF origin, bool* stable) {
    size_t seed = 0;
    std::vector<const Placed*> stack{&placed};
    while (!stack.empty()) {
        const Placed* p = stack.back();
        stack.pop_back();
        p->node->fingerprint(seed);
        if (stable && !p->node->fingerprintStable())
            *stable = false;
        // Positions are taken relative to `origin`, so the same subtree moved elsewhere
        // fingerprints the same.
        hashReal(seed, p->frame.x() - origin.x());
        hashReal(seed, p->frame.y() - origin.y());
        hashReal(seed, p->frame.width());
        hashReal(seed, p->frame.height());
        // The child count separates trees whose nodes come in the same order but nest differently.
        hashCombine(seed, p->children.size());
        for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return seed;
}

// Answers only for a single child; with none or several, nothing is claimed opaque.
std::optional<QRectF> PassThroughNode::childOpaqueRect(const Placed& self) {
    if (self.children.size() != 1)
        return std::nullopt;
    return self.children.front().node->opaqueRect(self.children.front());
}

// Only translations and scales keep a rectangle a rectangle; any rotation or shear answers false.
bool coversOpaquely(const Placed& placed, const QRectF& area, const QTransform& toDevice) {
    if (toDevice.type() > QTransform::TxScale)
        return false;
    const std::optional<QRectF> opaque = placed.node->opaqueRect(placed);
    if (!opaque)
        return false;
    // The pixels wholly inside the opaque part must hold every pixel the area touches.
    const QRectF o = toDevice.mapRect(*opaque);
    const QRectF a = toDevice.mapRect(area);
    // Rounding the opaque edges inwards and the area's outwards: if the opaque part spans x 10.4
    // to 50.6, its whole pixels are 11 to 50. An area from 12.2 to 30 needs 12 to 30 and is
    // covered; one from 10.8 needs pixel 10 and is not.
    return std::ceil(o.left()) <= std::floor(a.left()) &&
           std::ceil(o.top()) <= std::floor(a.top()) &&
           std::floor(o.right()) >= std::ceil(a.right()) &&
           std::floor(o.bottom()) >= std::ceil(a.bottom());
}

// The first call caches the value and its stability in `placed`. `stable` is only ever cleared
// here, so it accumulates across several subtrees.
size_t placedFingerprint(const Placed& placed, bool& stable) {
    Placed::Fingerprint& f = placed.fingerprint;
    if (!f.known) {
        f.value = fingerprintTree(placed, placed.frame.topLeft(), &f.stable);
        f.known = true;
    }
    stable = stable && f.stable;
    return f.value;
}

} // namespace vesklar::platform::detail
