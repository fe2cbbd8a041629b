// The settings sheet: hide group chats, how names are shown, the cache file (show, delete and
// rerun), how to withdraw Full Disk Access, the version and the update check.
#pragma once

#include "platform/view/view.hpp"

#include <QString>
#include <functional>

namespace vesklar {

class AppState;

struct SettingsSheet {
    // The local-state key of the delete confirmation's flag.
    static constexpr const char* confirmDeleteKey = "settings.confirmDelete";

    AppState& state;
    std::function<void()> dismiss;

    platform::View body() const;
    operator platform::View() const { return body(); }

    // The caption under "Your data", naming where the summary file lies.
    static QString yourDataText();
};

} // namespace vesklar
