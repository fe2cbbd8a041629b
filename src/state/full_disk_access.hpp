// Where the user grants the program access to the Messages database.
#pragma once

#include "platform/system/workspace.hpp"

#include <QUrl>
#include <optional>

namespace vesklar {

// macOS: the System Settings address of the Full Disk Access list. Elsewhere there is no such
// switch: the folder where the Messages database belongs (~/Library/Messages).
std::optional<QUrl> fullDiskAccessSettingsURL();

// Opens that place; its answer is not looked at. Elsewhere than on macOS the folder is made,
// empty, when it is missing, so that a person sees where to put the database (none is made).
void openFullDiskAccessPlace(platform::Workspace& workspace);

} // namespace vesklar
