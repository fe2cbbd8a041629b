// The user's standard folders.
#pragma once

#include <QString>
#include <optional>

namespace vesklar::platform {

// The per-user application data folder (macOS: ~/Library/Application Support; elsewhere
// $XDG_DATA_HOME or ~/.local/share); nothing when the platform lists none. Worked out at each
// call, so a changed environment is seen.
std::optional<QString> applicationSupportDirectory();

// The user's Desktop folder (on Linux the XDG desktop folder), made when it is missing, so
// that something saved there has a place; nothing when the platform lists none. Asked for
// when something is about to be saved.
std::optional<QString> desktopDirectory();

} // namespace vesklar::platform
