/*
 * Pixel routines the effect nodes build on. A Gaussian blur is made of three separable box passes
 * whose widths boxRadii derives from sigma; blockAlpha shrinks a layer's alpha before it is
 * blurred, and inkBounds finds where ink is left. Anti-aliased shape clipping is split in two:
 * outsideMask and inkRuns build a mask and the runs that hold its ink, and eraseThroughMask
 * multiplies those pixels out of a layer. Only the runs are visited, so pixels the mask leaves at
 * zero are never touched.
 */
#include "platform/view/effect_pixels.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace vesklar::platform::detail {
namespace {

// Box sizes whose three passes approximate a Gaussian of `sigma`.
std::array<int, 3> boxRadii(qreal sigma) {
    // Example, sigma 2: wIdeal is sqrt(17) ≈ 4.12, wl is 4 and then 3 as it must be odd, wu is 5,
    // mIdeal is -24 / -16 = 1.5 and m rounds to 2, so the radii are {1, 1, 2}.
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
    // The samples are copied out first, so that the sliding sum reads the originals while `data`
    // is overwritten in place.
    tmp.resize(size_t(count * ch));
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < ch; ++c)
            tmp[size_t(i * ch + c)] = data[i * step + c];
    const int div = 2 * r + 1;
    for (int c = 0; c < ch; ++c) {
        int sum = 0;
        // The first window covers samples 0..r; samples before the start or past the end count as
        // zero, while the divisor stays 2r+1, so edges fade toward transparent.
        for (int i = 0; i <= std::min(r, count - 1); ++i)
            sum += tmp[size_t(i * ch + c)];
        for (int i = 0; i < count; ++i) {
            // Rounded mean. Example, r 1 and samples 0, 255, 0: each output is (255 + 1) / 3 = 85.
            data[i * step + c] = uchar((sum + div / 2) / div);
            const int in = i + r + 1, out = i - r;
            if (in < count)
                sum += tmp[size_t(in * ch + c)];
            if (out >= 0)
                sum -= tmp[size_t(out * ch + c)];
        }
    }
}

} // namespace

void gaussianBlur(QImage& image, qreal sigma) {
    // The negated comparison also returns on NaN; a sigma of 0.2 or less is treated as no blur.
    if (!(sigma > 0.2) || image.isNull())
        return;
    // Any format other than Alpha8 is read as four interleaved bytes per pixel.
    const int ch = image.format() == QImage::Format_Alpha8 ? 1 : 4;
    const int w = image.width(), h = image.height();
    const int stride = int(image.bytesPerLine());
    uchar* bits = image.bits();
    std::vector<int> tmp;
    for (int r : boxRadii(sigma)) {
        if (r <= 0)
            continue;
        // Rows step one pixel (`ch` bytes) and columns step one line (`stride` bytes); each radius
        // runs horizontally, then vertically.
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, w, ch, ch, r, tmp);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x * ch, h, stride, ch, r, tmp);
    }
}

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
    // No pixel with ink gives an empty QRect. The corners are inclusive, so a single inked pixel
    // at (2, 3) gives QRect(2, 3, 1, 1).
    if (bottom < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage blockAlpha(const QImage& image, QSize size, int ds) {
    const int w = size.width(), h = size.height();
    // Ceiling division: with w 10 and ds 4 there are 3 block columns, and the last is 2 pixels
    // wide.
    const int sw = (w + ds - 1) / ds, sh = (h + ds - 1) / ds;
    QImage small(sw, sh, QImage::Format_Alpha8);
    std::vector<uint32_t> sums(static_cast<size_t>(sw));
    for (int by = 0; by < sh; ++by) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = by * ds, rows = std::min(ds, h - y0);
        for (int y = y0; y < y0 + rows; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // `x` is not reset for each block, so one left-to-right sweep of the line fills every
            // block of the row.
            for (int bx = 0, x = 0; bx < sw; ++bx) {
                uint32_t sum = 0;
                for (const int xEnd = std::min(w, x + ds); x < xEnd; ++x)
                    sum += qAlpha(line[x]);
                sums[size_t(bx)] += sum;
            }
        }
        uchar* out = small.scanLine(by);
        for (int bx = 0; bx < sw; ++bx) {
            // The divisor counts only the pixels the edge block really has, e.g. rows × 2 for that
            // last column, so partial blocks are not darkened.
            const uint32_t count = uint32_t(rows * std::min(ds, w - bx * ds));
            out[bx] = uchar((sums[size_t(bx)] + count / 2) / count);
        }
    }
    return small;
}
QImage outsideMask(const Shape& shape, const QRectF& frame, const QTransform& t,
                   const QRect& area) {
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainterPath outside;
    // A rectangle one pixel larger than the area, combined with the shape under an odd-even fill,
    // paints everything outside the shape; anti-aliasing leaves partial alpha along the outline.
    outside.addRect(QRectF(QPointF(0, 0), QSizeF(area.size())).adjusted(-1, -1, 1, 1));
    outside.addPath((t * QTransform::fromTranslate(-area.x(), -area.y())).map(shape.path(frame)));
    outside.setFillRule(Qt::OddEvenFill);
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing);
    mp.fillPath(outside, Qt::black);
    return mask;
}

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
            // Each run is one pixel tall; the scan carries on from the run's end.
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    return runs;
}

void eraseThroughMask(QImage& layer, QSize size, const QImage& mask, const std::vector<QRect>& runs,
                      QPoint at) {
    for (const QRect& run : runs) {
        const int y = run.y() + at.y();
        // Runs are in mask coordinates; rows and columns that fall outside the layer's `size` are
        // skipped or cut.
        if (y < 0 || y >= size.height())
            continue;
        const int x0 = std::max(0, run.left() + at.x());
        const int x1 = std::min(size.width(), run.left() + run.width() + at.x());
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(run.y()));
        QRgb* d = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const uint keep = 255 - qAlpha(m[x - at.x()]);
            if (keep == 0) {
                d[x] = 0;
                continue;
            }
            // Each channel times keep / 255, rounded, as the blend does.
            const uint c = d[x];
            // Red and blue lie in separate 16-bit lanes, as do alpha and green after the shift, so
            // one multiply scales two channels; lanes cannot overflow because 255 × 255 fits in 16
            // bits.
            uint rb = (c & 0x00ff00ffu) * keep;
            uint ag = ((c >> 8) & 0x00ff00ffu) * keep;
            // (v + (v >> 8) + 128) >> 8 is v / 255 rounded. Example, channel 255 and keep 128:
            // 32640 + 127 + 128 = 32895, >> 8 = 128.
            rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
            // Masking with 0xff00ff00 instead of shifting right puts alpha and green back in their
            // own bytes.
            ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
            d[x] = rb | ag;
        }
    }
}

} // namespace vesklar::platform::detail
