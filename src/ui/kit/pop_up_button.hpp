// A pop-up button in the kit's look: the chosen option and a chevron on a white capsule with a
// sand outline, the materials of the top bar's round buttons. Clicking opens the native menu of
// the options with the chosen one checked.
#pragma once

#include "platform/view/view.hpp"

#include <QString>
#include <functional>
#include <vector>

namespace vesklar {

// The title is tagged "popUpButton.title", the chevron "popUpButton.chevron".
struct PopUpButton {
    std::vector<QString> options;
    int selected = -1; // none shows an empty title
    std::function<void(int)> select;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
