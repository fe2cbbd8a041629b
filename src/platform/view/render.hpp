// Off-screen rendering and layout inspection.
#pragma once

#include "platform/view/view.hpp"

#include <QImage>
#include <map>

namespace vesklar::platform {

struct RenderOptions {
    // Fill with this colour first (video frames want an opaque black or white background).
    std::optional<QColor> background;
    // Format of the image; ARGB32 premultiplied unless asked otherwise.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
};

// Lays `view` out at `size` points (it is proposed that size and centred in it) and paints it
// into an image of size × scale pixels, transparent where nothing is drawn.
QImage renderImage(const View& view, QSizeF size, qreal scale = 1, RenderOptions options = {});

// The same into an existing painter whose coordinates are points.
void renderInto(QPainter& painter, const View& view, QSizeF size, qreal deviceScale);

// Where each .tag()ged view landed when `view` is laid out at `size`, in points, offsets and
// scales included. A name used more than once keeps its first occurrence in drawing order.
std::map<QString, QRectF> tagRects(const View& view, QSizeF size);

// The calling thread keeps images of what it drew (layers of shadows, blurs and clips,
// rasterised leaves, scratch buffers) so that later frames reuse them. This drops those the
// last full frame painted on the thread did not use: what a screen that is gone left behind.
void releaseUnusedDrawingCaches();
// Drops every one of them, with the thread's shaped texts and font engines (a thread that is
// done drawing and may live on for other work).
void releaseDrawingCaches();

namespace detail {
struct Scene;
}
// The same for a scene the host has laid out.
std::map<QString, QRectF> tagRects(const detail::Scene& scene);

// The placed tree, for the host and for tests that need more than tags.
detail::Placed layoutTree(const View& view, QSizeF size, detail::Layouter& layouter);

} // namespace vesklar::platform
