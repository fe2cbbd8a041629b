// The layers that effects draw through (internal): where a layer falls on the device's pixels,
// drawing content into one and a finished one back, and the per-thread cache that keeps them
// under one key. Renders may run on worker threads, so every cache here is the thread's own.
#pragma once

#include "platform/view/node.hpp"

#include <QImage>
#include <QPainter>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vesklar::platform::detail {

struct CachedLayer {
    QImage image;
    QRectF deviceRect;       // where the image goes, relative to the content's device origin
    std::vector<QRect> runs; // clip masks: the runs of pixels with ink, one row each
};

struct DeviceArea {
    QRect rect;      // device pixels covered
    qreal downscale; // device pixels per layer pixel
    QSize layerSize;
};

// The device pixels `area` covers under `t`, for a layer of one pixel per `downscale` of them;
// none when empty or too large to make.
std::optional<DeviceArea> deviceArea(const QTransform& t, const QRectF& area, qreal downscale);

// The device pixels of a high-density window are not its points: layers are made and placed
// through the painter's device transform, which holds the window's pixel ratio.
qreal pixelRatio(const QPainter& p);
// Device scale of a transform without rotation (layers are axis aligned).
qreal scaleOf(const QTransform& t);

// Makes the painter's coordinates the device's pixels. The device matrix below the world
// transform holds the pixel ratio and, for a widget inside a window, the widget's offset in the
// window's backing store; undoing exactly that keeps device positions where they are.
void drawInDevicePixels(QPainter& p);

// Paints the children of `self` into the top left `a.layerSize` of `img`, cleared first;
// `kept` when the layer is cached and drawn again from the cache.
void paintLayer(const Placed& self, PaintContext& ctx, const DeviceArea& a, QImage& img, bool kept);
// The same into a new image of the layer's size.
QImage renderLayer(const Placed& self, PaintContext& ctx, const DeviceArea& a,
                   QImage::Format format);

// Draws a device-resolution layer 1:1 at a whole device pixel: no resampling per frame.
void blit(QPainter& p, const QImage& img, QPointF deviceTopLeft);
// Draws the top left `size` of `img` at device pixel `at`, in bands: Qt hands large blends to
// its thread pool, and waking it for every card costs more than the blend.
void blitPart(QPainter& p, const QImage& img, QPoint at, QSize size);

// The key of the layer `a` made of `self`'s content: what the content holds (`stable` is
// cleared when that cannot be told), how it is drawn (`ctx`'s environment and the transform
// `t`), where it falls within a device pixel, the layer's size, and `effect`, a hash of what
// the effect itself adds (its kind and parameters).
size_t layerKey(const Placed& self, const PaintContext& ctx, const QTransform& t,
                const DeviceArea& a, size_t effect, bool& stable);

// This thread's cache of effect layers, least recently used first out.
const CachedLayer* findLayer(size_t key);
void keepLayer(size_t key, const CachedLayer& layer);

// The number of this thread's current paint pass (see beginPaintPass).
uint64_t currentPaintPass();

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
            s.lastUse = currentPaintPass();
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

// Paints `draw` (a leaf drawing within `bounds`, in the painter's coordinates) through a cached
// device-resolution image keyed by `key` and where the drawing falls on the pixel grid, from
// the second time it is drawn; the pixels are those of drawing directly (a level of 255 apart
// at most). Draws directly where a copy could differ more: rotations, opacity, other blend
// modes, large areas.
void paintRasterized(QPainter& p, size_t key, const QRectF& bounds,
                     const std::function<void(QPainter&)>& draw);
// Whether this thread's leaves go through those images (tests compare against drawing directly).
void setRasterizedLeaves(bool on);

// Number of layer images the effect caches of this thread hold (for benchmarks and tests).
size_t effectCacheEntries();
std::pair<size_t, size_t> effectCacheHitsAndMisses();
// Bytes of the layer images and rasterised leaves this thread holds.
size_t effectCacheBytes();
// Drops every cached layer and rasterised leaf of this thread.
void clearEffectCache();
// Counts a paint pass of this thread; `whole` when it paints the whole scene.
void beginPaintPass(bool whole);

} // namespace vesklar::platform::detail
