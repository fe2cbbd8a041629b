// The folder of the program's own data, named for reading on the screens that speak of it.
#pragma once

#include <QString>

namespace vesklar {

// The cache folder as a person would type it, the home folder written as "~" (macOS:
// ~/Library/Application Support/Vesklar; Linux by default ~/.local/share/Vesklar).
QString dataFolderText();

} // namespace vesklar
