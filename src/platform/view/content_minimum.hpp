// The least size a scene's content needs: what a window showing it must not be made smaller
// than, so that nothing is cut (texts keep all their lines) however the content changes.
#pragma once

#include "platform/view/scene.hpp"

#include <QSize>

namespace vesklar::platform::detail {

// At least `floor`, as large as the root needs at the floor's width (wider when it needs
// that), and as large as any presented sheet's panel. Measured with the animations at their
// end, so that it is the size the content is heading for, in a pass of its own that leaves
// `host`'s local state and the shown screen's requests as they are.
QSize contentMinimumSize(const Scene& scene, const HostContext& host, QSize floor);

} // namespace vesklar::platform::detail
