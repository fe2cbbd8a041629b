#include "platform/view/layer_cache.hpp"

#include "platform/view/render.hpp"
#include "platform/view/text_shape_cache.hpp"

#include <QFont>
#include <algorithm>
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
// Layers made and not yet drawn again (see LayerCache).
constexpr size_t trialBudgetBytes = 8u << 20;
constexpr size_t rasterTrialBudgetBytes = 2u << 20;
// Layers on trial made in this many latest passes stay beyond that budget.
constexpr uint64_t recentPasses = 16;
// Leaves larger than this many device pixels are drawn directly: copying them costs about what
// rasterising them does.
constexpr qint64 maxRasterPixels = 512 * 512;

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

// Cache of layer images, one per thread (renders may run on workers). A layer is first kept
// on trial: an animation makes a new one every frame (a progress bar filling under a shadow,
// an icon popping in) that is never drawn again, and such layers must neither pile up nor push
// out the ones a screen reuses. Those drawn again are kept by recency within the whole budget;
// those on trial are let go beyond a small budget of their own, oldest first, except the ones
// the screen was last painted with as a whole and those of the last few passes (a name style
// switched back and forth finds its cards).
class LayerCache {
public:
    LayerCache(size_t budgetBytes, size_t trialBudgetBytes)
        : budget_(budgetBytes), trialBudget_(trialBudgetBytes) {}
    size_t hits = 0, misses = 0;
    const CachedLayer* find(size_t key) {
        auto it = map_.find(key);
        if (it == map_.end()) {
            ++misses;
            return nullptr;
        }
        ++hits;
        Entry& e = it->second;
        e.lastUse = passes().current;
        reused_.splice(reused_.begin(), e.onTrial ? trial_ : reused_, e.order);
        if (e.onTrial) {
            e.onTrial = false;
            trialBytes_ -= e.bytes;
        }
        return &e.layer;
    }
    void insert(size_t key, CachedLayer layer) {
        const size_t bytes = costOf(layer);
        if (bytes > budget_)
            return;
        if (auto it = map_.find(key); it != map_.end())
            erase(it);
        dropTrialsBeyond(trialBudget_ > bytes ? trialBudget_ - bytes : 0);
        while (bytes_ + bytes > budget_ && !(trial_.empty() && reused_.empty()))
            erase(map_.find(trial_.empty() ? reused_.back() : trial_.back()));
        trial_.push_front(key);
        map_.emplace(key, Entry{std::move(layer), trial_.begin(), passes().current, bytes});
        bytes_ += bytes;
        trialBytes_ += bytes;
    }
    size_t size() const { return map_.size(); }
    size_t bytes() const { return bytes_; }
    void clear() {
        map_.clear();
        trial_.clear();
        reused_.clear();
        bytes_ = trialBytes_ = 0;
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
        uint64_t lastUse = 0; // also the pass that made it while on trial
        size_t bytes = 0;
        bool onTrial = true; // not drawn again since it was made: `order` is in trial_
    };
    // A painted image keeps its raster paint engine as long as it lives, about 1.6 KB: for the
    // small layers of an animation that is a good part of what they cost.
    static size_t costOf(const CachedLayer& layer) {
        return size_t(layer.image.sizeInBytes()) + layer.runs.size() * sizeof(QRect) + 2048;
    }
    void dropTrialsBeyond(size_t allowed) {
        const PaintPasses& p = passes();
        // `newer` stays valid: erasing from a list touches only the element erased.
        for (auto newer = trial_.end(); trialBytes_ > allowed && newer != trial_.begin();) {
            const auto oldest = map_.find(*std::prev(newer));
            const uint64_t made = oldest->second.lastUse;
            if (made + recentPasses > p.current || made == p.lastFull)
                --newer;
            else
                erase(oldest);
        }
    }
    void erase(std::unordered_map<size_t, Entry>::iterator it) {
        Entry& e = it->second;
        bytes_ -= e.bytes;
        if (e.onTrial)
            trialBytes_ -= e.bytes;
        (e.onTrial ? trial_ : reused_).erase(e.order);
        map_.erase(it);
    }

    std::unordered_map<size_t, Entry> map_;
    std::list<size_t> trial_;  // newest first
    std::list<size_t> reused_; // most recently used first
    size_t budget_, trialBudget_;
    size_t bytes_ = 0, trialBytes_ = 0;
};

LayerCache& cache() {
    thread_local LayerCache c(cacheBudgetBytes, trialBudgetBytes);
    return c;
}

// Rasterised leaves (shapes, symbols): many small images, kept apart from the effect layers so
// that neither pushes the other out.
LayerCache& rasterCache() {
    thread_local LayerCache c(rasterBudgetBytes, rasterTrialBudgetBytes);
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

constexpr int blitBandPixels = 4096;

} // namespace

uint64_t currentPaintPass() {
    return passes().current;
}

const CachedLayer* findLayer(size_t key) {
    return cache().find(key);
}

void keepLayer(size_t key, const CachedLayer& layer) {
    cache().insert(key, layer);
}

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

qreal pixelRatio(const QPainter& p) {
    return p.device() ? p.device()->devicePixelRatio() : 1;
}

void drawInDevicePixels(QPainter& p) {
    const QTransform deviceMatrix = p.transform().inverted() * p.deviceTransform();
    p.setTransform(deviceMatrix.inverted());
}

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

QImage renderLayer(const Placed& self, PaintContext& ctx, const DeviceArea& a,
                   QImage::Format format) {
    QImage img(a.layerSize, format);
    paintLayer(self, ctx, a, img, true);
    return img;
}

qreal scaleOf(const QTransform& t) {
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

void blit(QPainter& p, const QImage& img, QPointF deviceTopLeft) {
    blitPart(p, img,
             QPoint(int(std::lround(deviceTopLeft.x())), int(std::lround(deviceTopLeft.y()))),
             img.size());
}

void blitPart(QPainter& p, const QImage& img, QPoint at, QSize size) {
    const QTransform saved = p.transform();
    drawInDevicePixels(p);
    // The per-pixel result is the same in bands or whole.
    const int rows = std::max(1, blitBandPixels / std::max(1, size.width()));
    for (int y = 0; y < size.height(); y += rows)
        p.drawImage(at + QPoint(0, y), img,
                    QRect(0, y, size.width(), std::min(rows, size.height() - y)));
    p.setTransform(saved);
}

size_t layerKey(const Placed& self, const PaintContext& ctx, const QTransform& t,
                const DeviceArea& a, size_t effect, bool& stable) {
    size_t key = placedFingerprint(self, stable);
    hashCombine(key, envKey(ctx, t));
    hashCombine(key, effect);
    const QPointF rel = QPointF(a.rect.topLeft()) - t.map(self.frame.topLeft());
    // The content's position within a device pixel, to a quarter pixel.
    hashReal(key, std::round(rel.x() * 4) / 4);
    hashReal(key, std::round(rel.y() * 4) / 4);
    hashCombine(key, size_t(a.layerSize.width()) * 65537u + size_t(a.layerSize.height()));
    return key;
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

} // namespace vesklar::platform::detail

namespace vesklar::platform {

void releaseUnusedDrawingCaches() {
    const uint64_t keepFrom = detail::passes().lastFull;
    detail::cache().dropUnusedSince(keepFrom);
    detail::rasterCache().dropUnusedSince(keepFrom);
    // Only hashes, and what was seen once is seen again from the screen still shown.
    std::unordered_set<size_t>().swap(detail::seenLeaves());
    detail::Scratch::dropUnusedSince(keepFrom);
    // Shaped texts of screens that are gone (a closed sheet, another year): the screen still
    // shown shapes its own again once, on its next change.
    detail::TextShapeCache::forThisThread().clear();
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
