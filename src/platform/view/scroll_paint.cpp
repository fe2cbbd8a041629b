// Scroll views' painting: the content through its tiles, put over what lies beneath, both when
// painted and when a repaint only scrolls.
#include "platform/view/scroll_paint.hpp"

#include "platform/view/effect_nodes.hpp"
#include "platform/view/scene.hpp"
#include "platform/view/scroll_node.hpp"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesklar::platform::detail {
namespace {

std::atomic<uint64_t> changesInPlace{0};
std::atomic<uint64_t> byScrolling{0};

// Shadows and offsets reach a little outside frames; what is drawn keeps a margin.
constexpr qreal reach = 80;

// The scroll views drawn on this thread that keep tiles, so that they can let go of them.
std::vector<std::weak_ptr<ScrollPaint>>& paintsOfThisThread() {
    thread_local std::vector<std::weak_ptr<ScrollPaint>> all;
    return all;
}

bool whole(qreal v) {
    return std::abs(v - std::round(v)) < 1e-6;
}

// The window's own pixels when `p` paints a window through the raster engine.
QImage* windowPixels(QPainter& p) {
    if (!p.device() || p.device()->devType() != QInternal::Widget)
        return nullptr;
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format f = image->format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

// Whether the painter will draw every pixel of `device` (window pixels).
bool paintsAllOf(QPainter& p, const QRect& device) {
    const QRegion system = p.paintEngine()->systemClip();
    return system.isEmpty() || (QRegion(device) - system).isEmpty();
}

void paintIndicator(const ScrollNode& node, const Placed& self, QPainter& p) {
    const ScrollState* s = ScrollNode::state(self);
    if (!node.indicators || !s || !(s->maxOffset() > 0) || !(s->viewportLength > 0))
        return;
    // An overlay scroller: a thin capsule along the trailing (or bottom) edge.
    const qreal len = s->viewportLength;
    const qreal knob = std::max<qreal>(24, len * len / s->contentLength);
    const qreal pos = (len - knob) * (s->offset / s->maxOffset());
    const QRectF r =
        node.axis == Axis::vertical
            ? QRectF(self.frame.right() - 9, self.frame.top() + pos + 2, 6, knob - 4)
            : QRectF(self.frame.left() + pos + 2, self.frame.bottom() - 9, knob - 4, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawRoundedRect(r, 3, 3);
}

// The path from `root` to `target`, root first; empty when `target` is not in the tree.
bool pathTo(const Placed& root, const Placed* target, std::vector<const Placed*>& path) {
    path.push_back(&root);
    if (&root == target)
        return true;
    for (const Placed& c : root.children)
        if (pathTo(c, target, path))
            return true;
    path.pop_back();
    return false;
}

// Whether nothing the scene draws after the scroll view's content can reach into `viewport`
// (layout coordinates): no later sibling of the scroll view or of any of its ancestors, no
// enclosing scroll view (whose indicator is drawn over it), no sheet above.
bool drawnAlone(const Scene& scene, const Placed& scroll, const QRectF& viewport) {
    for (std::size_t layer = 0; layer < scene.layers.size(); ++layer) {
        std::vector<const Placed*> path;
        if (!pathTo(scene.layers[layer].tree, &scroll, path))
            continue;
        if (layer + 1 != scene.layers.size())
            return false;
        QTransform toRoot;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const Placed& parent = *path[i];
            if (i > 0 && dynamic_cast<const ScrollNode*>(parent.node))
                return false;
            const QTransform inner = parent.node->hasRenderTransform()
                                         ? parent.node->renderTransform(parent) * toRoot
                                         : toRoot;
            bool after = false;
            for (const Placed& c : parent.children) {
                if (&c == path[i + 1]) {
                    after = true;
                    continue;
                }
                if (after && !c.frame.isEmpty() &&
                    inner.mapRect(c.frame.adjusted(-reach, -reach, reach, reach))
                        .intersects(viewport))
                    return false;
            }
            toRoot = inner;
        }
        return true;
    }
    return false;
}

// The scroll view holding `cull` whose last full paint left what scrolling needs.
const Placed* findKeptScrollView(const Placed& p, const QRectF& cull) {
    if (dynamic_cast<const ScrollNode*>(p.node)) {
        const ScrollState* s = ScrollNode::state(p);
        if (s && s->paint && s->layout != 0 && s->paint->layout == s->layout &&
            s->paint->changes == sceneChangesInPlace()) {
            const QRectF viewport = s->paint->painterMatrix.mapRect(p.frame);
            if (viewport.adjusted(-1, -1, 1, 1).contains(cull))
                return &p;
        }
    }
    for (const Placed& c : p.children)
        if (const Placed* f = findKeptScrollView(c, cull))
            return f;
    return nullptr;
}

// A tile of the content: device rows [k * tileRows, (k + 1) * tileRows) from its top at
// offset 0, the viewport's width.
QImage drawTile(const Placed& scroll, const ScrollPaint& kept, int k) {
    QImage tile(kept.deviceRect.width(), ScrollPaint::tileRows,
                QImage::Format_ARGB32_Premultiplied);
    if (tile.isNull())
        return tile;
    tile.fill(Qt::transparent);
    const QPoint origin = kept.deviceRect.topLeft() + QPoint(0, k * ScrollPaint::tileRows);
    const QTransform toTile =
        kept.deviceMatrix * QTransform::fromTranslate(-origin.x(), -origin.y());
    QPainter tp(&tile);
    tp.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                      QPainter::TextAntialiasing);
    tp.setTransform(toTile);
    PaintContext sub(tp, kept.scale, kept.env);
    const QRectF content = toTile.inverted().mapRect(QRectF(tile.rect()));
    sub.cull = content.adjusted(-reach, -reach, reach, reach);
    sub.paintChildren(scroll);
    return tile;
}

#ifdef __SSE2__
// out = src + under * (255 - alpha(src)) / 255 per channel, rounded as Qt's source-over does.
inline __m128i over(__m128i src, __m128i under) {
    const __m128i colorMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    __m128i alpha = _mm_srli_epi32(src, 24);
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    alpha = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    __m128i ag = _mm_srli_epi16(under, 8);
    __m128i rb = _mm_and_si128(under, colorMask);
    ag = _mm_mullo_epi16(ag, alpha);
    rb = _mm_mullo_epi16(rb, alpha);
    rb = _mm_add_epi16(rb, _mm_srli_epi16(rb, 8));
    ag = _mm_add_epi16(ag, _mm_srli_epi16(ag, 8));
    rb = _mm_srli_epi16(_mm_add_epi16(rb, half), 8);
    ag = _mm_andnot_si128(colorMask, _mm_add_epi16(ag, half));
    return _mm_add_epi8(src, _mm_or_si128(ag, rb));
}
#endif

inline uint32_t over(uint32_t src, uint32_t under) {
    const uint32_t a = 255 - (src >> 24);
    uint64_t t = ((uint64_t(under) | (uint64_t(under) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return src + (uint32_t(t) | uint32_t(t >> 24));
}

// One row: the content's pixels over what lies beneath, into the window.
void compositeRow(uint32_t* out, const uint32_t* under, const uint32_t* src, int n) {
    int x = 0;
#ifdef __SSE2__
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000));
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i a = _mm_and_si128(s, alphaMask);
        __m128i result;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xffff)
            result = s; // the content covers all four
        else if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff)
            result = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x));
        else
            result = over(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
    }
#endif
    for (; x < n; ++x)
        out[x] = over(src[x], under[x]);
}

// The clip of `p` as one rectangle (logical coordinates); false when it is not one.
bool rectangularClip(QPainter& p, QRectF& out) {
    const QPolygonF poly = p.clipPath().toFillPolygon();
    const QRectF b = poly.boundingRect();
    const auto near = [](qreal a, qreal b) { return std::abs(a - b) < 1e-6; };
    for (const QPointF& pt : poly)
        if (!(near(pt.x(), b.left()) || near(pt.x(), b.right())) ||
            !(near(pt.y(), b.top()) || near(pt.y(), b.bottom())))
            return false;
    out = b;
    return true;
}

bool wholeRect(const QRectF& r) {
    return whole(r.left()) && whole(r.top()) && whole(r.right()) && whole(r.bottom());
}

// What the tiles of a content stand for besides the content itself.
size_t tileKey(const Placed& self, const ScrollPaint& kept) {
    size_t seed = 0;
    hashCombine(seed, size_t(kept.deviceRect.width()));
    hashReal(seed, kept.scale);
    const QPointF at = self.children.front().frame.topLeft() - self.frame.topLeft();
    hashReal(seed, at.x());
    hashReal(seed, at.y());
    if (kept.env.foreground)
        hashPaint(seed, *kept.env.foreground);
    hashCombine(seed, kept.env.disabled);
    return seed;
}

// The content's tiles for device rows [top, bottom] of the viewport at `offset` device pixels,
// for a paint or a repaint that only scrolls; false when one could not be made.
bool ensureTiles(const Placed& scroll, ScrollPaint& kept, uint64_t layout, bool scrolling,
                 int offset, int top, int bottom) {
    // The tiles belong to the content as laid out: a content that fingerprints stably keeps
    // them across rebuilds that change nothing in it.
    bool stable = true;
    size_t fingerprint = placedFingerprint(scroll.children.front(), stable);
    hashCombine(fingerprint, tileKey(scroll, kept));
    // Content that cannot stand for its drawing (a canvas) is drawn afresh by every paint, and
    // only repaints that scroll reuse it.
    const bool same = stable ? kept.tileFingerprint == fingerprint
                             : !kept.tileFingerprint && kept.tileLayout == layout && scrolling;
    if (!same) {
        kept.tiles.clear();
        kept.tileLayout = layout;
        kept.tileFingerprint = stable ? std::optional<size_t>(fingerprint) : std::nullopt;
    }
    constexpr int rows = ScrollPaint::tileRows;
    const int first = (top + offset) / rows, last = (bottom + offset) / rows;
    // What scrolls out of reach goes: the tiles kept are those shown and one beyond each end.
    for (auto it = kept.tiles.begin(); it != kept.tiles.end();)
        it = it->first < first - 1 || it->first > last + 1 ? kept.tiles.erase(it) : std::next(it);
    for (int k = first; k <= last; ++k)
        if (!kept.tiles.count(k)) {
            QImage tile = drawTile(scroll, kept, k);
            if (tile.isNull())
                return false;
            kept.tiles.emplace(k, std::move(tile));
        }
    return true;
}

// Rows of `area` (window pixels, inside the viewport): the content at `offset` over `under`
// (viewport-sized, or the window itself when null), into the window.
void composite(QImage& store, const ScrollPaint& kept, const QImage* under, const QRect& area,
               int offset) {
    const int x0 = area.left() - kept.deviceRect.left();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int contentRow = y - kept.deviceRect.top() + offset;
        const QImage& tile = kept.tiles.at(contentRow / ScrollPaint::tileRows);
        auto* out = reinterpret_cast<uint32_t*>(store.scanLine(y)) + area.left();
        const auto* beneath = under ? reinterpret_cast<const uint32_t*>(
                                          under->constScanLine(y - kept.deviceRect.top())) +
                                          x0
                                    : out;
        compositeRow(out, beneath,
                     reinterpret_cast<const uint32_t*>(
                         tile.constScanLine(contentRow % ScrollPaint::tileRows)) +
                         x0,
                     area.width());
    }
}

// Paints the content through its tiles when this paint draws straight into a window, so that
// a later repaint that only scrolls draws exactly the same pixels; keeps what lies beneath when
// the paint covers the whole viewport. False when it cannot, and nothing was drawn.
bool paintThroughTiles(const Placed& self, PaintContext& ctx, ScrollState& state) {
    QPainter& p = ctx.painter;
    QImage* store = windowPixels(p);
    const QTransform t = p.deviceTransform();
    if (!store || self.children.empty() || t.type() > QTransform::TxScale || t.m11() <= 0 ||
        t.m11() != t.m22() || p.opacity() < 1 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !whole(state.offset * t.m11()))
        return false;
    const QRectF exact = t.mapRect(self.frame);
    if (!wholeRect(exact))
        return false;
    const QRect device = exact.toAlignedRect();
    if (device.isEmpty() || !QRect(QPoint(0, 0), store->size()).contains(device))
        return false;
    // The window's pixels this paint draws of the viewport.
    QRegion area(device);
    const QRegion system = p.paintEngine()->systemClip();
    if (!system.isEmpty())
        area &= system;
    if (p.hasClipping()) {
        QRectF clip;
        if (!rectangularClip(p, clip) || !wholeRect(t.mapRect(clip)))
            return false;
        area &= t.mapRect(clip).toAlignedRect();
    }
    if (ctx.cull)
        area &= t.mapRect(*ctx.cull).toAlignedRect();
    if (area.isEmpty())
        return true;

    if (!state.paint) {
        state.paint = std::make_shared<ScrollPaint>();
        paintsOfThisThread().push_back(state.paint);
    }
    ScrollPaint& kept = *state.paint;
    const bool sameWindow =
        kept.layout == state.layout && kept.changes == sceneChangesInPlace() &&
        kept.deviceRect == device && kept.deviceMatrix == t && kept.store == store->constBits() &&
        kept.storeBytesPerLine == store->bytesPerLine() && kept.storeSize == store->size();
    kept.deviceRect = device;
    kept.deviceMatrix = t;
    kept.painterMatrix = p.transform();
    kept.scale = t.m11();
    kept.env = ctx.env();
    kept.store = store->constBits();
    kept.storeBytesPerLine = store->bytesPerLine();
    kept.storeSize = store->size();
    const bool all = area == QRegion(device);
    if (all || sameWindow) {
        // What lies beneath, as this paint drew it.
        if (kept.under.size() != device.size() || kept.under.format() != store->format())
            kept.under = QImage(device.size(), store->format());
        if (kept.under.isNull()) {
            kept.layout = 0;
        } else {
            for (const QRect& r : area)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::memcpy(kept.under.scanLine(y - device.top()) +
                                    (r.left() - device.left()) * 4,
                                store->constScanLine(y) + r.left() * 4,
                                static_cast<std::size_t>(r.width()) * 4);
            kept.layout = state.layout;
            kept.changes = sceneChangesInPlace();
        }
    } else {
        kept.layout = 0; // beneath the rest of the viewport is unknown
    }
    const int offset = int(std::lround(state.offset * kept.scale));
    const QRect bounds = area.boundingRect();
    if (!ensureTiles(self, kept, state.layout, false, offset, bounds.top() - device.top(),
                     bounds.bottom() - device.top())) {
        kept.layout = 0;
        return false;
    }
    for (const QRect& r : area)
        composite(*store, kept, nullptr, r, offset);
    return true;
}

} // namespace

void paintScrollContent(const ScrollNode& node, const Placed& self, PaintContext& ctx,
                        ScrollState& state) {
    QPainter& p = ctx.painter;
    if (node.axis != Axis::vertical || !paintThroughTiles(self, ctx, state)) {
        if (state.paint)
            state.paint->layout = 0; // what lies beneath is not kept
        p.save();
        p.setClipRect(self.frame, Qt::IntersectClip);
        // Only what can show: the viewport within the region being repainted.
        QRectF visible = self.frame;
        if (ctx.cull)
            visible &= *ctx.cull;
        if (p.hasClipping())
            visible &= p.clipBoundingRect();
        const QTransform t = node.renderTransform(self);
        p.setTransform(t, true);
        const QRectF inContent = t.inverted().mapRect(visible);
        const std::optional<QRectF> savedCull = ctx.cull;
        ctx.cull = inContent.adjusted(-reach, -reach, reach, reach);
        ctx.paintChildren(self);
        ctx.cull = savedCull;
        p.restore();
    }
    paintIndicator(node, self, p);
}

bool paintByScrolling(QPainter& painter, const Scene& scene, const QRectF& cull) {
    QImage* store = windowPixels(painter);
    if (!store || scene.empty() || cull.isEmpty())
        return false;
    const Placed* scroll = findKeptScrollView(scene.top().tree, cull);
    if (!scroll || scroll->children.empty())
        return false;
    const auto* node = static_cast<const ScrollNode*>(scroll->node);
    ScrollState& state = *ScrollNode::state(*scroll);
    ScrollPaint& kept = *state.paint;
    // The same window, its pixels where they were, and the painter where it was.
    if (kept.store != store->constBits() || kept.storeBytesPerLine != store->bytesPerLine() ||
        kept.storeSize != store->size() || painter.transform() != QTransform() ||
        !qFuzzyCompare(kept.painterMatrix * painter.deviceTransform(), kept.deviceMatrix))
        return false;
    if (painter.hasClipping()) {
        QRectF clip;
        if (!rectangularClip(painter, clip) || !clip.contains(cull))
            return false;
    }
    const QRectF viewport = kept.painterMatrix.mapRect(scroll->frame);
    if (!drawnAlone(scene, *scroll, viewport))
        return false;
    const qreal offsetPixels = state.offset * kept.scale;
    if (!whole(offsetPixels))
        return false;
    const QRect target = painter.deviceTransform().mapRect(cull).toAlignedRect() & kept.deviceRect;
    if (target.isEmpty() || !paintsAllOf(painter, target))
        return false;
    const int offset = int(std::lround(offsetPixels));
    if (!ensureTiles(*scroll, kept, state.layout, true, offset,
                     target.top() - kept.deviceRect.top(), target.bottom() - kept.deviceRect.top()))
        return false;
    // The same tiles over the same beneath as a full paint puts them: the same pixels.
    composite(*store, kept, &kept.under, target, offset);
    painter.save();
    painter.setClipRect(cull);
    painter.setTransform(kept.painterMatrix);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    paintIndicator(*node, *scroll, painter);
    painter.restore();
    beginPaintPass(false);
    ++byScrolling;
    return true;
}

uint64_t repaintsByScrolling() {
    return byScrolling.load();
}

void sceneChangedInPlace() {
    ++changesInPlace;
}

uint64_t sceneChangesInPlace() {
    return changesInPlace.load();
}

void dropScrollTiles() {
    auto& all = paintsOfThisThread();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const std::weak_ptr<ScrollPaint>& w) {
                                 const std::shared_ptr<ScrollPaint> p = w.lock();
                                 if (p)
                                     p->tiles.clear();
                                 return !p;
                             }),
              all.end());
}

} // namespace vesklar::platform::detail
