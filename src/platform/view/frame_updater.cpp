// Partial frames: re-laying out the animating views and finding what their change repaints.
#include "platform/view/frame_updater.hpp"

#include <cmath>
#include <memory>

namespace vesklar::platform::detail {

namespace {

// How much a transform scales lengths (layers are drawn axis aligned).
qreal lengthScale(const QTransform& t) {
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

QTransform childTransform(const Placed& p, const QTransform& toWidget) {
    return p.node->hasRenderTransform() ? p.node->renderTransform(p) * toWidget : toWidget;
}

size_t ownFingerprint(const Placed& p) {
    size_t seed = 0;
    p.node->fingerprint(seed);
    return seed;
}

// The outermost animating builders below `p`, each with its path from the layer's root.
void collectSpots(Placed& p, std::vector<Placed*>& path, std::vector<std::vector<Placed*>>& out) {
    path.push_back(&p);
    if (p.animating)
        out.push_back(path);
    else
        for (Placed& c : p.children)
            collectSpots(c, path, out);
    path.pop_back();
}

// Pieces that mostly overlap, or many scattered ones, cost more to paint one by one (each
// walks the screen and makes its layers again) than once as a whole.
QRegion repaintRegion(const std::vector<QRectF>& dirty, const QRect& bounds) {
    QRegion region;
    for (const QRectF& r : dirty)
        region += r.toAlignedRect().adjusted(-2, -2, 2, 2);
    qint64 pieces = 0;
    for (const QRect& r : region)
        pieces += qint64(r.width()) * r.height();
    const QRect bound = region.boundingRect();
    if (region.rectCount() > 8 || qint64(bound.width()) * bound.height() <= pieces * 3 / 2)
        region = bound;
    return region & bounds;
}

} // namespace

QRectF visualRect(const Placed& p, const QTransform& toWidget) {
    const QRectF own = toWidget.mapRect(p.frame);
    const QTransform inner = childTransform(p, toWidget);
    QRectF children;
    for (const Placed& c : p.children)
        children |= visualRect(c, inner);
    if (p.node->clipsChildren())
        children &= own;
    QRectF r = own | children;
    if (const qreal o = p.node->paintOverflow(); o > 0) {
        const qreal d = o * lengthScale(toWidget);
        r.adjust(-d, -d, d, d);
    }
    return r;
}

bool drawsAlike(const Placed& a, const Placed& b) {
    if (typeid(*a.node) != typeid(*b.node) || a.frame != b.frame || !(a.proposal == b.proposal) ||
        a.children.size() != b.children.size())
        return false;
    if (!a.node->fingerprintStable() || !b.node->fingerprintStable())
        return false;
    if (ownFingerprint(a) != ownFingerprint(b))
        return false;
    return !a.node->hasRenderTransform() ||
           a.node->renderTransform(a) == b.node->renderTransform(b);
}

void differences(const Placed& before, const Placed& after, const QTransform& toWidget,
                 const QRectF& clip, std::vector<QRectF>& dirty) {
    if (!drawsAlike(before, after)) {
        const QRectF r = (visualRect(before, toWidget) | visualRect(after, toWidget)) & clip;
        if (!r.isEmpty())
            dirty.push_back(r);
        return;
    }
    const size_t mark = dirty.size();
    const QTransform inner = childTransform(before, toWidget);
    const QRectF innerClip =
        before.node->clipsChildren() ? clip & toWidget.mapRect(before.frame) : clip;
    for (size_t i = 0; i < before.children.size(); ++i)
        differences(before.children[i], after.children[i], inner, innerClip, dirty);
    // A shadow or blur of a changed content changes as a whole.
    if (dirty.size() > mark && before.node->paintOverflow() > 0) {
        dirty.resize(mark);
        dirty.push_back((visualRect(before, toWidget) | visualRect(after, toWidget)) & clip);
    }
}

void FrameUpdater::reset(Scene& scene) {
    spots_.clear();
    lowestAnimatedLayer_ = 0;
    for (size_t i = 0; i < scene.layers.size(); ++i) {
        std::vector<Placed*> path;
        std::vector<std::vector<Placed*>> found;
        collectSpots(scene.layers[i].tree, path, found);
        if (!found.empty() && spots_.empty())
            lowestAnimatedLayer_ = i;
        for (auto& f : found)
            spots_.push_back(Spot{i, std::move(f)});
    }
}

std::optional<QRegion> FrameUpdater::advance(Scene& scene, HostContext& host,
                                             const QRectF& bounds) {
    if (spots_.empty() || scene.empty())
        return std::nullopt;
    host.nextFrame.reset();
    host.frameRequests = 0;
    const size_t keys = host.keyHandlers.size(), sheets = host.sheets.size(),
                 dialogs = host.dialogs.size();
    std::vector<QRectF> dirty;
    std::vector<Spot> next;
    for (const Spot& spot : spots_) {
        if (spot.layer >= scene.layers.size() || spot.path.empty())
            return std::nullopt;
        Placed& old = *spot.path.back();
        // The views the builder makes now live as long as this placed subtree.
        auto layouter = std::make_shared<Layouter>();
        layouter->setHost(&host);
        layouter->axis = old.axis;
        host.layer = spot.layer;
        Placed holder;
        layouter->place(*old.node, old.frame.topLeft(), old.proposal, holder);
        host.layer = 0;
        if (holder.children.size() != 1)
            return std::nullopt;
        Placed& fresh = holder.children.front();
        if (fresh.frame != old.frame || host.keyHandlers.size() != keys ||
            host.sheets.size() != sheets || host.dialogs.size() != dialogs)
            return std::nullopt;
        fresh.data = layouter;
        QTransform toWidget;
        QRectF clip = bounds;
        // The outermost shadow or blur around the builder: it changes as a whole with it.
        const Placed* spread = nullptr;
        QTransform spreadToWidget;
        QRectF spreadClip;
        for (size_t i = 0; i + 1 < spot.path.size(); ++i) {
            const Placed& a = *spot.path[i];
            if (!spread && a.node->paintOverflow() > 0) {
                spread = &a;
                spreadToWidget = toWidget;
                spreadClip = clip;
            }
            if (a.node->clipsChildren())
                clip &= toWidget.mapRect(a.frame);
            toWidget = childTransform(a, toWidget);
        }
        const size_t mark = dirty.size();
        differences(old, fresh, toWidget, clip, dirty);
        const bool changed = dirty.size() > mark;
        if (spread && changed) {
            dirty.resize(mark);
            dirty.push_back(visualRect(*spread, spreadToWidget) & spreadClip); // as it was
        }
        old = std::move(fresh);
        if (spread && changed)
            dirty.push_back(visualRect(*spread, spreadToWidget) & spreadClip); // as it is
        // Layers cached by a fingerprint of what they hold must see the new subtree.
        for (Placed* p : spot.path)
            p->fingerprint = {};
        // Nothing else changed: the next frame's animating builders are in this subtree.
        std::vector<Placed*> path(spot.path.begin(), spot.path.end() - 1);
        std::vector<std::vector<Placed*>> found;
        collectSpots(old, path, found);
        for (auto& f : found)
            next.push_back(Spot{spot.layer, std::move(f)});
    }
    // A cover that has faded out is dropped by a whole rebuild.
    for (const SceneLayer& layer : scene.layers)
        if (layer.cover && drawsNothing(layer.tree))
            return std::nullopt;
    spots_ = std::move(next);
    lowestAnimatedLayer_ = spots_.empty() ? 0 : spots_.front().layer;
    return repaintRegion(dirty, bounds.toAlignedRect());
}

} // namespace vesklar::platform::detail
