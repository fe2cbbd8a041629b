// The content's minimum size.
#include "platform/view/content_minimum.hpp"

#include <cmath>

namespace vesklar::platform::detail {

QSize contentMinimumSize(const Scene& scene, const HostContext& host, QSize floor) {
    if (scene.empty())
        return floor;
    // The probe shares the host's store and clock, but has its own lists and `settled` set, so
    // animations count as ended and the host's sheets, dialogs and key handlers are left as they
    // are.
    HostContext probe;
    probe.store = host.store;
    probe.now = host.now;
    probe.settled = true;
    Layouter layouter;
    layouter.setHost(&probe);
    const Node& root = *scene.layers.front().view.node();
    QSizeF s = layouter.size(root, ProposedSize(qreal(floor.width()), 0.0));
    const qreal width = std::max<qreal>(floor.width(), s.width());
    // A root wider than the floor is measured again at its own width, as texts may need other
    // heights there.
    if (width > floor.width())
        s = layouter.size(root, ProposedSize(width, 0.0));
    QSizeF needed(width, std::max<qreal>(floor.height(), s.height()));
    for (const SceneLayer& layer : scene.layers)
        if (!layer.cover)
            needed = needed.expandedTo(layer.panelSize);
    // The 1e-6 keeps float noise from adding a pixel: 300.0000001 becomes 300.
    return QSize(int(std::ceil(needed.width() - 1e-6)), int(std::ceil(needed.height() - 1e-6)));
}

} // namespace vesklar::platform::detail
