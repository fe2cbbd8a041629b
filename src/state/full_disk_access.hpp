// Where the user grants the program access to the Messages database.
#pragma once

#include <QUrl>
#include <optional>

namespace vesklar {

// macOS: the System Settings address of the Full Disk Access list. Elsewhere there is no such
// switch: the folder where the Messages database is expected, when it exists, else nothing.
std::optional<QUrl> fullDiskAccessSettingsURL();

} // namespace vesklar
