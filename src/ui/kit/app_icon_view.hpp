// The application icon at a size, with its own warm shadow.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar {

struct AppIconView {
    qreal size = 96;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
