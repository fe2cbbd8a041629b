// The user's standard folders.
#pragma once

#include <QString>
#include <optional>

namespace vesklar::platform {

// The per-user application data folder (macOS: ~/Library/Application Support; elsewhere
// $XDG_DATA_HOME or ~/.local/share); nothing when the platform lists none. Worked out at each
// call, so a changed environment is seen.
std::optional<QString> applicationSupportDirectory();

// The user's Desktop folder; nothing when the platform lists none. It may not exist.
std::optional<QString> desktopDirectory();

} // namespace vesklar::platform
