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
};

struct Scene {
    QSizeF size;
    std::vector<SceneLayer> layers; // the root first, then each presented sheet
    bool empty() const { return layers.empty(); }
    const SceneLayer& top() const { return layers.back(); }
};

// Lays out `root` at `size` for `host` (which collects requests during the pass) and adds a
// layer for each sheet presented, nested sheets included.
Scene buildScene(const View& root, QSizeF size, HostContext& host);

// Paints every layer; `cull` limits what is drawn to a region being repainted.
void paintScene(QPainter& painter, const Scene& scene, qreal deviceScale,
                std::optional<QRectF> cull = std::nullopt);

} // namespace vesklar::platform::detail
