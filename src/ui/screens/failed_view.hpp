// The screen of a failed analysis: what went wrong and a way to try again.
#pragma once

#include "platform/view/view.hpp"

#include <QString>

namespace vesklar {

class AppState;

struct FailedView {
    AppState& state;
    QString message; // shown verbatim

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
