// Pixel algorithms behind the effects (internal): a Gaussian blur, the bounds of ink, alpha
// averaged over blocks, and the anti-aliased outside of a shape taken out of a layer.
#pragma once

#include "platform/view/shape.hpp"

#include <QImage>
#include <QRect>
#include <QTransform>
#include <vector>

namespace vesklar::platform::detail {

// Gaussian blur (three box passes) in place, of an Alpha8 or a 32-bit image.
void gaussianBlur(QImage& image, qreal sigma);

// The smallest rectangle holding every pixel that is not transparent (Alpha8 or premultiplied).
QRect inkBounds(const QImage& img);

// The alpha of the top left `size` of a premultiplied image averaged over blocks of `ds` by
// `ds` pixels, in one pass.
QImage blockAlpha(const QImage& image, QSize size, int ds);

// Black where `shape` in `frame` does not cover, anti-aliased, over the device pixels of
// `area`; `t` maps layout coordinates to device pixels.
QImage outsideMask(const Shape& shape, const QRectF& frame, const QTransform& t, const QRect& area);

// The runs of pixels whose alpha is not zero, row by row.
std::vector<QRect> inkRuns(const QImage& img);

// Takes away from the premultiplied `layer` (its top left `size`) what `mask` covers, as
// destination-out blending would: only the pixels of the mask's `runs` are touched. The mask's
// top left pixel lies at `at` in the layer.
void eraseThroughMask(QImage& layer, QSize size, const QImage& mask, const std::vector<QRect>& runs,
                      QPoint at);

} // namespace vesklar::platform::detail
