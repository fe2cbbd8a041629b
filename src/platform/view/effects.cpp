// Shadows, blur and shape clips. Shadows and blurs are drawn from layers that are rendered at a
// reduced resolution (they are blurred anyway) and cached by a fingerprint of what they hold,
// so a tree rebuilt every frame pays for them once.
#include "platform/view/effect_nodes.hpp"
#include "platform/view/render.hpp"
#include "platform/view/text_shape_cache.hpp"

#include <QFont>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace vesklar::platform::detail {
namespace {

// Layers larger than this many pixels are not made; the effect is then skipped.
constexpr qint64 maxLayerPixels = 40'000'000;
constexpr size_t cacheBudgetBytes = 128u << 20;
constexpr size_t rasterBudgetBytes = 16u << 20;
// Leaves larger than this many device pixels are drawn directly: copying them costs about what
// rasterising them does.
constexpr qint64 maxRasterPixels = 512 * 512;

struct CachedLayer {
    QImage image;
    QRectF deviceRect;       // where the image goes, relative to the content's device origin
    std::vector<QRect> runs; // clip masks: the runs of pixels with ink, one row each
};

// Paint passes on this thread, counted so that what a screen no longer draws can be told from
// what it does: every cached image is stamped with the pass that last drew it.
struct PaintPasses {
    uint64_t current = 0;
    uint64_t lastFull = 0; // the latest pass that painted the whole scene
};
PaintPasses& passes() {
    thread_local PaintPasses p;
    return p;
}

// Least recently used cache of layer images, one per thread (renders may run on workers).
class LayerCache {
public:
    explicit LayerCache(size_t budgetBytes) : budget_(budgetBytes) {}
    size_t hits = 0, misses = 0;
    const CachedLayer* find(size_t key) {
        auto it = map_.find(key);
        if (it == map_.end()) {
            ++misses;
            return nullptr;
        }
        ++hits;
        it->second.lastUse = passes().current;
        order_.splice(order_.begin(), order_, it->second.order);
        return &it->second.layer;
    }
    void insert(size_t key, CachedLayer layer) {
        const size_t bytes = size_t(layer.image.sizeInBytes());
        if (bytes > budget_)
            return;
        if (auto it = map_.find(key); it != map_.end())
            erase(it);
        while (bytes_ + bytes > budget_ && !order_.empty())
            erase(map_.find(order_.back()));
        order_.push_front(key);
        map_.emplace(key, Entry{std::move(layer), order_.begin(), passes().current});
        bytes_ += bytes;
    }
    size_t size() const { return map_.size(); }
    size_t bytes() const { return bytes_; }
    void clear() {
        map_.clear();
        order_.clear();
        bytes_ = 0;
    }
    // Drops the entries last used before pass `pass`.
    void dropUnusedSince(uint64_t pass) {
        for (auto it = map_.begin(); it != map_.end();) {
            auto next = std::next(it);
            if (it->second.lastUse < pass)
                erase(it);
            it = next;
        }
    }

private:
    struct Entry {
        CachedLayer layer;
        std::list<size_t>::iterator order;
        uint64_t lastUse = 0;
    };
    void erase(std::unordered_map<size_t, Entry>::iterator it) {
        bytes_ -= size_t(it->second.layer.image.sizeInBytes());
        order_.erase(it->second.order);
        map_.erase(it);
    }

    std::unordered_map<size_t, Entry> map_;
    std::list<size_t> order_;
    size_t budget_;
    size_t bytes_ = 0;
};

LayerCache& cache() {
    thread_local LayerCache c(cacheBudgetBytes);
    return c;
}

// Rasterised leaves (shapes, symbols): many small images, kept apart from the effect layers so
// that neither pushes the other out.
LayerCache& rasterCache() {
    thread_local LayerCache c(rasterBudgetBytes);
    return c;
}

// Leaves drawn once so far: they are rasterised when they come again.
std::unordered_set<size_t>& seenLeaves() {
    thread_local std::unordered_set<size_t> seen;
    return seen;
}

// True the first time `key` is asked about (since it was last rasterised or forgotten).
bool firstSighting(size_t key) {
    std::unordered_set<size_t>& seen = seenLeaves();
    if (seen.erase(key) != 0)
        return false;
    if (seen.size() >= 50'000)
        seen.clear(); // a bound; forgetting only delays an image
    seen.insert(key);
    return true;
}

// Box sizes whose three passes approximate a Gaussian of `sigma`.
std::array<int, 3> boxRadii(qreal sigma) {
    const int n = 3;
    const qreal wIdeal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const qreal mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> r{};
    for (int i = 0; i < n; ++i)
        r[size_t(i)] = std::max(0, ((i < m ? wl : wu) - 1) / 2);
    return r;
}

// One box pass over `count` samples spaced `step` bytes apart, `ch` interleaved channels.
void boxLine(uchar* data, int count, int step, int ch, int r, std::vector<int>& tmp) {
    tmp.resize(size_t(count * ch));
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < ch; ++c)
            tmp[size_t(i * ch + c)] = data[i * step + c];
    const int div = 2 * r + 1;
    for (int c = 0; c < ch; ++c) {
        int sum = 0;
        for (int i = 0; i <= std::min(r, count - 1); ++i)
            sum += tmp[size_t(i * ch + c)];
        for (int i = 0; i < count; ++i) {
            data[i * step + c] = uchar((sum + div / 2) / div);
            const int in = i + r + 1, out = i - r;
            if (in < count)
                sum += tmp[size_t(in * ch + c)];
            if (out >= 0)
                sum -= tmp[size_t(out * ch + c)];
        }
    }
}

struct DeviceArea {
    QRect rect;      // device pixels covered
    qreal downscale; // device pixels per layer pixel
    QSize layerSize;
};

std::optional<DeviceArea> deviceArea(const QTransform& t, const QRectF& area, qreal downscale) {
    QRect r = t.mapRect(area).toAlignedRect();
    if (r.isEmpty())
        return std::nullopt;
    downscale = std::max<qreal>(1, downscale);
    QSize s(int(std::ceil(r.width() / downscale)), int(std::ceil(r.height() / downscale)));
    if (qint64(s.width()) * s.height() > maxLayerPixels || s.isEmpty())
        return std::nullopt;
    return DeviceArea{r, downscale, s};
}

// The device pixels of a high-density window are not its points: layers are made and placed
// through the painter's device transform, which holds the window's pixel ratio.
qreal pixelRatio(const QPainter& p) {
    return p.device() ? p.device()->devicePixelRatio() : 1;
}

// Makes the painter's coordinates the device's pixels. The device matrix below the world
// transform holds the pixel ratio and, for a widget inside a window, the widget's offset in the
// window's backing store; undoing exactly that keeps device positions where they are.
void drawInDevicePixels(QPainter& p) {
    const QTransform deviceMatrix = p.transform().inverted() * p.deviceTransform();
    p.setTransform(deviceMatrix.inverted());
}

// Paints the children of `self` into the top left `a.layerSize` of `img`, cleared first;
// `kept` when the layer is cached and drawn again from the cache.
void paintLayer(const Placed& self, PaintContext& ctx, const DeviceArea& a, QImage& img,
                bool kept) {
    const size_t rowBytes = size_t(a.layerSize.width()) * size_t(img.depth() / 8);
    for (int y = 0; y < a.layerSize.height(); ++y)
        std::memset(img.scanLine(y), 0, rowBytes);
    QPainter lp(&img);
    lp.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                      QPainter::TextAntialiasing);
    QTransform t = ctx.painter.deviceTransform() *
                   QTransform::fromTranslate(-a.rect.x(), -a.rect.y()) *
                   QTransform::fromScale(1 / a.downscale, 1 / a.downscale);
    lp.setTransform(t);
    PaintContext sub(lp, ctx.deviceScale / a.downscale, ctx.env());
    sub.intoKeptLayer = kept;
    sub.paintChildren(self);
    lp.end();
}

// The same into a new image of the layer's size.
QImage renderLayer(const Placed& self, PaintContext& ctx, const DeviceArea& a,
                   QImage::Format format) {
    QImage img(a.layerSize, format);
    paintLayer(self, ctx, a, img, true);
    return img;
}

// Images that live only while a layer is made come from a few buffers kept per thread and
// reused: allocating and first touching a large image costs more than drawing into it. Nested
// layers (a clip inside a shadow) each take their own buffer.
class Scratch {
public:
    explicit Scratch(QSize size) {
        for (size_t i = 0; i < slots().size(); ++i) {
            Slot& s = slots()[i];
            const QSize grown = size.expandedTo(s.image.size());
            if (s.busy || qint64(grown.width()) * grown.height() > keepPixels)
                continue;
            if (s.image.width() < size.width() || s.image.height() < size.height())
                s.image = QImage(grown, QImage::Format_ARGB32_Premultiplied);
            s.busy = true;
            s.lastUse = passes().current;
            slot_ = i;
            image_ = &s.image;
            return;
        }
        own_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image_ = &own_;
    }
    ~Scratch() {
        if (slot_ < slots().size())
            slots()[slot_].busy = false;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // At least the size asked for; only its top left part is meant.
    QImage& image() { return *image_; }

    // Lets go of the buffers last used before pass `pass`.
    static void dropUnusedSince(uint64_t pass) {
        for (Slot& s : slots())
            if (!s.busy && s.lastUse < pass)
                s.image = QImage();
    }

private:
    static constexpr qint64 keepPixels = 2'500'000;
    struct Slot {
        QImage image;
        bool busy = false;
        uint64_t lastUse = 0;
    };
    static std::array<Slot, 3>& slots() {
        thread_local std::array<Slot, 3> s;
        return s;
    }
    QImage* image_ = nullptr;
    QImage own_;
    size_t slot_ = size_t(-1);
};

size_t envKey(const PaintContext& ctx, const QTransform& t) {
    size_t seed = 0;
    if (ctx.env().foreground)
        hashPaint(seed, *ctx.env().foreground);
    hashCombine(seed, ctx.env().disabled);
    hashReal(seed, t.m11());
    hashReal(seed, t.m22());
    hashReal(seed, t.m12());
    hashReal(seed, t.m21());
    return seed;
}

// Device scale of a transform without rotation (layers are axis aligned).
qreal scaleOf(const QTransform& t) {
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

} // namespace

void gaussianBlur(QImage& image, qreal sigma) {
    if (!(sigma > 0.2) || image.isNull())
        return;
    const int ch = image.format() == QImage::Format_Alpha8 ? 1 : 4;
    const int w = image.width(), h = image.height();
    const int stride = int(image.bytesPerLine());
    uchar* bits = image.bits();
    std::vector<int> tmp;
    for (int r : boxRadii(sigma)) {
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, w, ch, ch, r, tmp);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x * ch, h, stride, ch, r, tmp);
    }
}

size_t effectCacheEntries() {
    return cache().size();
}
std::pair<size_t, size_t> effectCacheHitsAndMisses() {
    return {cache().hits, cache().misses};
}
void clearEffectCache() {
    cache().clear();
    rasterCache().clear();
    seenLeaves().clear();
}

void beginPaintPass(bool whole) {
    PaintPasses& p = passes();
    ++p.current;
    if (whole)
        p.lastFull = p.current;
}

size_t effectCacheBytes() {
    return cache().bytes() + rasterCache().bytes();
}

namespace {
thread_local bool rasterizedLeaves = true;
} // namespace

void setRasterizedLeaves(bool on) {
    rasterizedLeaves = on;
}

void paintRasterized(QPainter& p, size_t key, const QRectF& bounds,
                     const std::function<void(QPainter&)>& draw) {
    if (!rasterizedLeaves) {
        draw(p);
        return;
    }
    const QTransform t = p.deviceTransform();
    // The copy is the same as drawing only for a plain source-over blend without rotation.
    const bool copyable = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0 &&
                          p.opacity() >= 1 &&
                          p.compositionMode() == QPainter::CompositionMode_SourceOver;
    const QRectF device = t.mapRect(bounds);
    const QPoint origin(int(std::floor(device.left())), int(std::floor(device.top())));
    const QSize size(int(std::ceil(device.right())) - origin.x(),
                     int(std::ceil(device.bottom())) - origin.y());
    if (!copyable || size.isEmpty() || qint64(size.width()) * size.height() > maxRasterPixels) {
        draw(p);
        return;
    }
    // Where the drawing falls within its first pixel decides its anti-aliasing.
    const QPointF within = t.map(bounds.topLeft()) - QPointF(origin);
    hashReal(key, within.x());
    hashReal(key, within.y());
    hashReal(key, t.m11());
    hashReal(key, t.m22());
    hashCombine(key, size_t(p.renderHints()));
    hashCombine(key, 0x7a57);
    LayerCache& c = rasterCache();
    const CachedLayer* hit = c.find(key);
    CachedLayer made;
    if (!hit && firstSighting(key)) {
        // Drawn once, as most leaves of a layer being made are: an image only pays its way
        // from the second time.
        draw(p);
        return;
    }
    if (!hit) {
        made.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        made.image.fill(Qt::transparent);
        {
            QPainter lp(&made.image);
            lp.setRenderHints(p.renderHints());
            lp.setTransform(t * QTransform::fromTranslate(-origin.x(), -origin.y()));
            draw(lp);
        }
        c.insert(key, made);
        hit = &made;
    }
    const QTransform saved = p.transform();
    drawInDevicePixels(p);
    // In bands, as blit() does: a large copy would wake Qt's thread pool.
    const int rows = std::max(1, 60000 / std::max(1, hit->image.width()));
    for (int y = 0; y < hit->image.height(); y += rows)
        p.drawImage(origin + QPoint(0, y), hit->image,
                    QRect(0, y, hit->image.width(), std::min(rows, hit->image.height() - y)));
    p.setTransform(saved);
}

// --- shadow

namespace {
constexpr int blitBandPixels = 4096;

// Draws a cached device-resolution layer 1:1 at a whole device pixel: no resampling per frame.
void blit(QPainter& p, const QImage& img, QPointF deviceTopLeft) {
    const QTransform saved = p.transform();
    drawInDevicePixels(p);
    const QPoint at(int(std::lround(deviceTopLeft.x())), int(std::lround(deviceTopLeft.y())));
    // In bands: Qt hands large blends to its thread pool, and waking it for every card costs
    // more than the blend. The per-pixel result is the same either way.
    const int rows = std::max(1, blitBandPixels / std::max(1, img.width()));
    for (int y = 0; y < img.height(); y += rows)
        p.drawImage(at + QPoint(0, y), img,
                    QRect(0, y, img.width(), std::min(rows, img.height() - y)));
    p.setTransform(saved);
}

// The smallest rectangle holding every pixel that is not transparent (Alpha8 or premultiplied).
QRect inkBounds(const QImage& img) {
    const bool alpha8 = img.format() == QImage::Format_Alpha8;
    int top = img.height(), bottom = -1, left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        const QRgb* argb = reinterpret_cast<const QRgb*>(line);
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            if (alpha8 ? line[x] != 0 : qAlpha(argb[x]) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The alpha of the top left `size` of a premultiplied image averaged over blocks of `ds` by
// `ds` pixels, in one pass: a shadow needs no more detail than a pixel per 2.5 of its deviation.
QImage blockAlpha(const QImage& image, QSize size, int ds) {
    const int w = size.width(), h = size.height();
    const int sw = (w + ds - 1) / ds, sh = (h + ds - 1) / ds;
    QImage small(sw, sh, QImage::Format_Alpha8);
    std::vector<uint32_t> sums(static_cast<size_t>(sw));
    for (int by = 0; by < sh; ++by) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = by * ds, rows = std::min(ds, h - y0);
        for (int y = y0; y < y0 + rows; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int bx = 0, x = 0; bx < sw; ++bx) {
                uint32_t sum = 0;
                for (const int xEnd = std::min(w, x + ds); x < xEnd; ++x)
                    sum += qAlpha(line[x]);
                sums[size_t(bx)] += sum;
            }
        }
        uchar* out = small.scanLine(by);
        for (int bx = 0; bx < sw; ++bx) {
            const uint32_t count = uint32_t(rows * std::min(ds, w - bx * ds));
            out[bx] = uchar((sums[size_t(bx)] + count / 2) / count);
        }
    }
    return small;
}
} // namespace

// The shadow and the content are cached together as one device-resolution layer, keyed by a
// fingerprint of the content: a card rebuilt every frame, or scrolled, costs one blit.
void ShadowNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    if (color.alpha() == 0 || p.opacity() <= 0) {
        ctx.paintChildren(self);
        return;
    }
    const QTransform t = p.deviceTransform();
    const qreal scale = scaleOf(t);
    const qreal sigma = std::max<qreal>(0, radius) * scale; // device pixels
    // Beyond 2.2 deviations a shadow is below one level of 255 even at full opacity.
    const qreal pad = std::ceil(2.2 * std::max<qreal>(radius, 0)) + 2;
    const QRectF area = (self.frame | self.frame.translated(x, y)).adjusted(-pad, -pad, pad, pad);
    auto a = deviceArea(t, area, 1);
    if (!a) {
        ctx.paintChildren(self);
        return;
    }
    bool stable = true;
    size_t key = placedFingerprint(self, stable);
    hashCombine(key, envKey(ctx, t));
    hashCombine(key, color.rgba64());
    hashReal(key, radius);
    hashReal(key, x);
    hashReal(key, y);
    hashCombine(key, 0x5ad0);
    const QPointF devOrigin = t.map(self.frame.topLeft());
    const QPointF rel = QPointF(a->rect.topLeft()) - devOrigin;
    // The content's position within a device pixel, to a quarter pixel.
    hashReal(key, std::round(rel.x() * 4) / 4);
    hashReal(key, std::round(rel.y() * 4) / 4);
    hashCombine(key, size_t(a->layerSize.width()) * 65537u + size_t(a->layerSize.height()));

    const CachedLayer* hit = stable ? cache().find(key) : nullptr;
    CachedLayer made;
    if (!hit) {
        Scratch scratch(a->layerSize);
        QImage& content = scratch.image();
        paintLayer(self, ctx, *a, content, true);
        // The shadow is made small (blurred, then tinted) and drawn scaled up under the content;
        // only the part that shows is kept, so every later frame blends as little as it can.
        const int ds = int(std::clamp(std::floor(sigma / 2.5), 1.0, 16.0));
        QImage alpha = blockAlpha(content, a->layerSize, ds);
        const QRect contentInk = inkBounds(alpha);
        gaussianBlur(alpha, sigma / ds);
        QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(color);
        {
            QPainter tp(&tinted);
            tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            tp.drawImage(0, 0, alpha);
        }
        const QPointF shift = t.map(QPointF(x, y)) - t.map(QPointF(0, 0));
        const QRectF shadowRect(shift, QSizeF(alpha.width() * ds, alpha.height() * ds));
        // Smooth scaling reaches one small pixel beyond the last one with ink.
        const QRect shadowInk = inkBounds(tinted);
        QRectF inked;
        if (!shadowInk.isEmpty())
            inked = QRectF(shadowInk.adjusted(-1, -1, 1, 1).topLeft() * ds + shift,
                           QSizeF((shadowInk.width() + 2) * ds, (shadowInk.height() + 2) * ds));
        if (!contentInk.isEmpty())
            inked |= QRectF(contentInk.topLeft() * ds, contentInk.size() * ds);
        QRect used = inked.toAlignedRect() & QRect(QPoint(0, 0), a->layerSize);
        if (used.isEmpty())
            used = QRect(0, 0, 1, 1);
        QImage composite(used.size(), QImage::Format_ARGB32_Premultiplied);
        composite.fill(Qt::transparent);
        {
            QPainter cp(&composite);
            cp.setRenderHint(QPainter::SmoothPixmapTransform);
            cp.translate(-used.topLeft());
            cp.drawImage(shadowRect, tinted);
            cp.drawImage(QPointF(0, 0), content, QRectF(QPointF(0, 0), QSizeF(a->layerSize)));
        }
        made.image = std::move(composite);
        made.deviceRect = QRectF(rel + QPointF(used.topLeft()), QSizeF(used.size()));
        if (stable)
            cache().insert(key, made);
        hit = &made;
    }
    blit(p, hit->image, devOrigin + hit->deviceRect.topLeft());
}

qreal ShadowNode::paintOverflow() const {
    // The padding paint() gives the layer, and the offset.
    return std::ceil(2.2 * std::max<qreal>(radius, 0)) + 2 + std::max(std::abs(x), std::abs(y));
}

void ShadowNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashCombine(seed, color.rgba64());
    hashReal(seed, radius);
    hashReal(seed, x);
    hashReal(seed, y);
}

// --- blur

void BlurNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    if (!(radius > 0)) {
        ctx.paintChildren(self);
        return;
    }
    const QTransform t = p.deviceTransform();
    const qreal sigma = radius * scaleOf(t);
    const qreal ds = std::clamp(std::floor(sigma / 2.5), 1.0, 16.0);
    const qreal pad = std::ceil(2.5 * radius) + 2;
    // Children may draw outside the frame (a circle wider than its box); blur what they draw.
    QRectF content = self.frame;
    for (const Placed& c : self.children)
        content |= c.frame;
    auto full = deviceArea(t, content.adjusted(-pad, -pad, pad, pad), 1);
    if (!full)
        return;
    bool stable = true;
    size_t key = placedFingerprint(self, stable);
    hashCombine(key, envKey(ctx, t));
    hashReal(key, radius);
    hashCombine(key, 0xb1e5);
    const QPointF devOrigin = t.map(self.frame.topLeft());
    const QPointF rel = QPointF(full->rect.topLeft()) - devOrigin;
    hashReal(key, std::round(rel.x() * 4) / 4);
    hashReal(key, std::round(rel.y() * 4) / 4);
    hashCombine(key, size_t(full->layerSize.width()) * 65537u + size_t(full->layerSize.height()));

    // Drawn small and blurred. Into a layer that is itself kept (a drawing group), the small
    // image is scaled up as it is drawn: it is drawn once, and a device-resolution copy would
    // cost more to make than the whole layer. Elsewhere it is scaled up once and kept.
    const bool scaleWhileDrawing = ctx.intoKeptLayer && ds > 1;
    hashCombine(key, scaleWhileDrawing);
    const CachedLayer* hit = stable ? cache().find(key) : nullptr;
    CachedLayer made;
    if (!hit) {
        DeviceArea small{full->rect, ds,
                         QSize(int(std::ceil(full->rect.width() / ds)),
                               int(std::ceil(full->rect.height() / ds)))};
        QImage img = renderLayer(self, ctx, small, QImage::Format_ARGB32_Premultiplied);
        gaussianBlur(img, sigma / ds);
        if (ds > 1 && !scaleWhileDrawing)
            img = img.scaled(full->rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        made.image = std::move(img);
        made.deviceRect = QRectF(rel, QSizeF(full->rect.size()));
        if (stable)
            cache().insert(key, made);
        hit = &made;
    }
    if (!scaleWhileDrawing) {
        blit(p, hit->image, devOrigin + hit->deviceRect.topLeft());
        return;
    }
    const QTransform saved = p.transform();
    drawInDevicePixels(p);
    p.drawImage(hit->deviceRect.translated(devOrigin), hit->image);
    p.setTransform(saved);
}

qreal BlurNode::paintOverflow() const {
    return radius > 0 ? std::ceil(2.5 * radius) + 2 : 0;
}

void BlurNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashReal(seed, radius);
}

// --- drawing group

void DrawingGroupNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    const QTransform t = p.deviceTransform();
    auto a = deviceArea(t, self.frame, 1);
    if (!a || t.m12() != 0 || t.m21() != 0) {
        ctx.paintChildren(self);
        return;
    }
    bool stable = true;
    size_t key = placedFingerprint(self, stable);
    hashCombine(key, envKey(ctx, t));
    hashCombine(key, 0x960f);
    const QPointF devOrigin = t.map(self.frame.topLeft());
    const QPointF rel = QPointF(a->rect.topLeft()) - devOrigin;
    hashReal(key, std::round(rel.x() * 4) / 4);
    hashReal(key, std::round(rel.y() * 4) / 4);
    hashCombine(key, size_t(a->layerSize.width()) * 65537u + size_t(a->layerSize.height()));
    const CachedLayer* hit = stable ? cache().find(key) : nullptr;
    CachedLayer made;
    if (!hit) {
        QImage img = renderLayer(self, ctx, *a, QImage::Format_ARGB32_Premultiplied);
        // An opaque result is kept without alpha: drawing it is then a plain copy.
        bool opaque = true;
        for (int y = 0; y < img.height() && opaque; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
        }
        if (opaque) // the same bytes: opaque premultiplied pixels are what RGB32 stores
            img.reinterpretAsFormat(QImage::Format_RGB32);
        made.image = std::move(img);
        made.deviceRect = QRectF(rel, QSizeF(a->layerSize));
        if (stable)
            cache().insert(key, made);
        hit = &made;
    }
    blit(p, hit->image, devOrigin + hit->deviceRect.topLeft());
}

std::optional<QRectF> DrawingGroupNode::opaqueRect(const Placed& self) const {
    const std::optional<QRectF> inner = childOpaqueRect(self);
    if (!inner)
        return std::nullopt;
    return *inner & self.frame;
}

// --- clip

namespace {

// Black where `shape` in `frame` does not cover, anti-aliased, over the device pixels of
// `area`; `t` maps layout coordinates to device pixels.
QImage outsideMask(const Shape& shape, const QRectF& frame, const QTransform& t,
                   const QRect& area) {
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), QSizeF(area.size())).adjusted(-1, -1, 1, 1));
    outside.addPath((t * QTransform::fromTranslate(-area.x(), -area.y())).map(shape.path(frame)));
    outside.setFillRule(Qt::OddEvenFill);
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing);
    mp.fillPath(outside, Qt::black);
    return mask;
}

// The runs of pixels whose alpha is not zero, row by row.
std::vector<QRect> inkRuns(const QImage& img) {
    std::vector<QRect> runs;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width();) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < img.width() && qAlpha(line[x]) != 0)
                ++x;
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    return runs;
}

// Takes away from the premultiplied `layer` (its top left `size`) what the mask covers, as
// destination-out blending would; the mask's top left pixel lies at `at` in the layer.
void eraseThroughMask(QImage& layer, QSize size, const CachedLayer& mask, QPoint at) {
    for (const QRect& run : mask.runs) {
        const int y = run.y() + at.y();
        if (y < 0 || y >= size.height())
            continue;
        const int x0 = std::max(0, run.left() + at.x());
        const int x1 = std::min(size.width(), run.left() + run.width() + at.x());
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.image.constScanLine(run.y()));
        QRgb* d = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const uint keep = 255 - qAlpha(m[x - at.x()]);
            if (keep == 0) {
                d[x] = 0;
                continue;
            }
            // Each channel times keep / 255, rounded, as the blend does.
            const uint c = d[x];
            uint rb = (c & 0x00ff00ffu) * keep;
            uint ag = ((c >> 8) & 0x00ff00ffu) * keep;
            rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
            ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
            d[x] = rb | ag;
        }
    }
}

} // namespace

void ClipNode::paint(const Placed& self, PaintContext& ctx) const {
    QPainter& p = ctx.painter;
    const QTransform t = p.deviceTransform();
    const bool axisAligned = t.m12() == 0 && t.m21() == 0;
    if (shape.isRectangle() ||
        (shape.kind() == Shape::Kind::roundedRectangle && shape.cornerRadius() <= 0)) {
        p.save();
        p.setClipRect(self.frame, Qt::IntersectClip);
        ctx.paintChildren(self);
        p.restore();
        return;
    }
    // Painter clip paths are not anti-aliased: draw into a layer and mask it with the shape.
    auto a = axisAligned ? deviceArea(t, self.frame, 1) : std::nullopt;
    if (!a) {
        p.save();
        p.setClipPath(shape.path(self.frame), Qt::IntersectClip);
        ctx.paintChildren(self);
        p.restore();
        return;
    }
    // Only the part of the layer that can show is made.
    QRect visible = a->rect;
    if (p.hasClipping())
        visible &= t.mapRect(p.clipBoundingRect()).toAlignedRect();
    if (p.device()) {
        // A widget measures itself in points, an image in pixels: the larger bound is safe.
        const qreal dpr = pixelRatio(p);
        visible &= QRect(0, 0, int(std::ceil(p.device()->width() * dpr)),
                         int(std::ceil(p.device()->height() * dpr)));
    }
    if (visible.isEmpty())
        return;
    DeviceArea va{visible, 1, visible.size()};
    Scratch scratch(visible.size());
    QImage& img = scratch.image();
    paintLayer(self, ctx, va, img, ctx.intoKeptLayer);
    {
        // Everything outside the shape is erased, anti-aliased, by a mask of the outside over
        // the frame's pixels. Rasterising the outline, or blending a whole mask, costs far more
        // than touching the few pixels it covers; and a clip drawn every frame (a playing
        // slide) keeps its size and place, so the mask and its runs are made once and kept.
        const QRectF device = t.mapRect(self.frame);
        const QRect maskRect = device.toAlignedRect().adjusted(-1, -1, 1, 1);
        size_t key = 0;
        Node::fingerprint(key);
        hashCombine(key, size_t(shape.kind()));
        hashReal(key, shape.cornerRadius() * scaleOf(t));
        hashReal(key, device.width());
        hashReal(key, device.height());
        hashReal(key, device.x() - maskRect.x());
        hashReal(key, device.y() - maskRect.y());
        hashCombine(key, 0x6a5c);
        const CachedLayer* mask = cache().find(key);
        CachedLayer made;
        if (!mask) {
            made.image = outsideMask(shape, self.frame, t, maskRect);
            made.runs = inkRuns(made.image);
            cache().insert(key, made);
            mask = &made;
        }
        eraseThroughMask(img, visible.size(), *mask, maskRect.topLeft() - visible.topLeft());
    }
    const QTransform saved = p.transform();
    drawInDevicePixels(p);
    // In bands, as blit() does: one large blend wakes Qt's thread pool.
    const int rows = std::max(1, blitBandPixels / std::max(1, visible.width()));
    for (int y = 0; y < visible.height(); y += rows) {
        const int h = std::min(rows, visible.height() - y);
        p.drawImage(QPoint(visible.x(), visible.y() + y), img, QRect(0, y, visible.width(), h));
    }
    p.setTransform(saved);
}

void ClipNode::fingerprint(size_t& seed) const {
    Node::fingerprint(seed);
    hashCombine(seed, size_t(shape.kind()));
    hashReal(seed, shape.cornerRadius());
}

} // namespace vesklar::platform::detail

namespace vesklar::platform {

void releaseUnusedDrawingCaches() {
    const uint64_t keepFrom = detail::passes().lastFull;
    detail::cache().dropUnusedSince(keepFrom);
    detail::rasterCache().dropUnusedSince(keepFrom);
    // Only hashes, and what was seen once is seen again from the screen still shown.
    std::unordered_set<size_t>().swap(detail::seenLeaves());
    detail::Scratch::dropUnusedSince(keepFrom);
}

void releaseDrawingCaches() {
    detail::TextShapeCache::forThisThread().clear();
    // Qt keeps font engines, with their glyph caches, per thread until the thread ends; a
    // thread of a pool may live on for other work.
    QFont::cleanup();
    detail::clearEffectCache();
    std::unordered_set<size_t>().swap(detail::seenLeaves());
    detail::Scratch::dropUnusedSince(std::numeric_limits<uint64_t>::max());
}

} // namespace vesklar::platform
