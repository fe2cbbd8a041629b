// Scrolling by moving what is already drawn (internal). Painted straight into a window, a
// vertical scroll view's content is drawn on its own into tiles and put over what lies beneath
// it; a paint of the whole viewport keeps what lies beneath. A repaint that only scrolls then
// puts the tiles, at the new offset, over what lies beneath, in one pass over the viewport's
// pixels, instead of drawing the screen again. Both put the same tiles over the same pixels the
// same way, so a scrolled window reads exactly as a full repaint draws it.
#pragma once

#include "platform/view/node.hpp"

#include <QImage>
#include <QTransform>
#include <cstdint>
#include <map>
#include <optional>

namespace vesklar::platform::detail {

class ScrollNode;
struct ScrollState;
struct Scene;

struct ScrollPaint {
    // From the last paint through the tiles; `under` is whole only while `layout` is not 0.
    uint64_t layout = 0;      // the layout it was painted for (ScrollState::layout)
    uint64_t changes = 0;     // sceneChangesInPlace() when it was painted
    QImage under;             // the window's pixels beneath the content, viewport-sized
    QRect deviceRect;         // the viewport in the window's pixels
    QTransform deviceMatrix;  // layout coordinates to the window's pixels, at offset 0
    QTransform painterMatrix; // the painter's own transform at the scroll view
    qreal scale = 1;
    PaintEnv env;
    const uchar* store = nullptr; // the window's pixels it was read from
    qsizetype storeBytesPerLine = 0;
    QSize storeSize;

    // The content, drawn on its own in bands of `tileRows` device rows from its top, for
    // `tileLayout` (or, for content of a stable fingerprint, `tileFingerprint`, which also
    // holds the viewport's width, the scale and the inherited colours).
    static constexpr int tileRows = 256;
    std::map<int, QImage> tiles;
    uint64_t tileLayout = 0;
    std::optional<size_t> tileFingerprint;
};

// ScrollNode::paint: the content through its tiles where the painter draws straight into a
// window, drawn directly elsewhere; then the indicator.
void paintScrollContent(const ScrollNode& node, const Placed& self, PaintContext& ctx,
                        ScrollState& state);

// Repaints `cull` (layout coordinates) of `scene` by moving the content of the scroll view
// that holds it, if the last paint left what that needs and the painter draws into the same
// window; false when it did not, and nothing was drawn.
bool paintByScrolling(QPainter& painter, const Scene& scene, const QRectF& cull);

// Repaints that scrolled by moving the tiles, since the process started (benchmarks and tests
// tell the quick path from the full one by it).
uint64_t repaintsByScrolling();

// A scene changed without being laid out again (an animated part rebuilt in place): what lies
// beneath any scroll view may have changed with it.
void sceneChangedInPlace();
uint64_t sceneChangesInPlace();

// The tiles of every scroll view drawn on this thread go (the beneath stays).
void dropScrollTiles();

} // namespace vesklar::platform::detail
