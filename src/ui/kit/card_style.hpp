// The white card surface that frames report content.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar {

// Pads `content`, stretches it to the full width (content at the leading edge) and puts it on a
// translucent white rounded card with a sand outline and a faint shadow.
platform::View cardStyle(platform::View content, qreal padding);

} // namespace vesklar
