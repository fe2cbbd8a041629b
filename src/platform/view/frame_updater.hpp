// Between two frames of an animation: which views of a scene animate, laying out only them
// again, and the region of the window where the drawing may have changed, so that a frame
// repaints what moved and not the window.
#pragma once

#include "platform/view/scene.hpp"

#include <QRegion>
#include <optional>
#include <vector>

namespace vesklar::platform::detail {

class FrameUpdater {
public:
    // Finds the animating views of a scene just built; the scene must stay where it is until
    // the next reset.
    void reset(Scene& scene);

    // Lays out the animating views of the scene given to reset() again for `host`'s clock and
    // updates the scene in place. Gives the region of `bounds` (widget coordinates) to repaint,
    // or nothing when the frame needs a whole rebuild instead: an animating view changed its
    // size or asked for sheets, dialogs or keys, or a cover faded out. Then the scene is as it
    // was or partly updated, and only a rebuild may follow.
    std::optional<QRegion> advance(Scene& scene, HostContext& host, const QRectF& bounds);

    bool animates() const { return !spots_.empty(); }
    // The lowest layer holding an animating view (0 when none does).
    size_t lowestAnimatedLayer() const { return lowestAnimatedLayer_; }

private:
    // An animating builder placed in a layer: the path from the layer's root down to it.
    struct Spot {
        size_t layer = 0;
        std::vector<Placed*> path;
    };
    std::vector<Spot> spots_;
    size_t lowestAnimatedLayer_ = 0;
};

// Where a placed subtree may draw, in widget coordinates.
QRectF visualRect(const Placed& placed, const QTransform& toWidget);

// Whether two placed nodes draw the same thing themselves (their children aside).
bool drawsAlike(const Placed& a, const Placed& b);

// Adds to `dirty` where the drawing of `before` and `after` may differ, within `clip` (widget
// coordinates: what clipping ancestors let through).
void differences(const Placed& before, const Placed& after, const QTransform& toWidget,
                 const QRectF& clip, std::vector<QRectF>& dirty);

} // namespace vesklar::platform::detail
