// A laid-out screen: the root tree and the sheets presented over it, shared by the host and
// by off-screen rendering so that what is saved is what is shown.
#pragma once

#include "platform/view/host_context.hpp"
#include "platform/view/view.hpp"

namespace vesklar::platform::detail {

struct SceneLayer {
    View view;
    std::unique_ptr<Layouter> layouter;
    Placed tree;
    std::function<void()> onDismiss; // sheets only
    bool cover = false;              // a cover rather than a sheet's panel
    QSizeF panelSize;                // a sheet's panel: the size it asks for
};

struct Scene {
    QSizeF size;
    // The root first, then each presented sheet and cover in the order asked for; a cover
    // that shows nothing is left out. The top layer takes the input.
    std::vector<SceneLayer> layers;
    bool empty() const { return layers.empty(); }
    const SceneLayer& top() const { return layers.back(); }
};

// Whether a placed tree draws nothing at all (every leaf is an empty view).
bool drawsNothing(const Placed& placed);

// Lays out `root` at `size` for `host` (which collects requests during the pass) and adds a
// layer for each sheet presented, nested sheets included.
Scene buildScene(const View& root, QSizeF size, HostContext& host);

// Paints the layers from `from` up to `to` (all by default); `cull` limits what is drawn to a
// region being repainted.
void paintScene(QPainter& painter, const Scene& scene, qreal deviceScale,
                std::optional<QRectF> cull = std::nullopt, size_t from = 0, size_t to = size_t(-1));

} // namespace vesklar::platform::detail
