// The screen shown while the Messages database is not readable: why the program needs Full
// Disk Access, three steps, the settings button, the waiting row, and after 30 seconds the
// offer to quit and reopen. Showing it starts the permission polling (not in screenshot mode).
#pragma once

#include "platform/view/view.hpp"

#include <QString>
#include <array>

namespace vesklar {

class AppState;

struct PermissionView {
    // The local-state key of the "Why does it need this?" disclosure.
    static constexpr const char* showWhyKey = "permission.showWhy";

    // One numbered step; `text` is Markdown (text between double asterisks is bold).
    struct Step {
        int n = 0;
        QString text;

        platform::View body() const;
        operator platform::View() const { return body(); }
    };

    // The explanation under the title (Markdown).
    static const QString& explanation();
    static const std::array<Step, 3>& steps();

    AppState& state;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
