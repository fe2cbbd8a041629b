// The italic placeholder of a section with nothing to show.
#pragma once

#include "platform/view/view.hpp"

#include <QString>

namespace vesklar {

struct EmptyNote {
    QString text;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
