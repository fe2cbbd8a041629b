// The decorative cream background with two blurred circles, under every screen of the window.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar {

struct Backdrop {
    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
