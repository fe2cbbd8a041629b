// Standard folders through QStandardPaths; the Desktop is made when it is missing.
#include "platform/system/places.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vesklar::platform {

namespace {
std::optional<QString> firstLocation(QStandardPaths::StandardLocation where) {
    const QString path = QStandardPaths::writableLocation(where);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
} // namespace

std::optional<QString> applicationSupportDirectory() {
    return firstLocation(QStandardPaths::GenericDataLocation);
}

std::optional<QString> desktopDirectory() {
    // Qt reads the XDG user folders (XDG_DESKTOP_DIR in user-dirs.dirs, else ~/Desktop), as
    // xdg-user-dir does, but names the folder whether or not it exists. A home made without a
    // desktop session often has none; on macOS it always exists.
    const std::optional<QString> path = firstLocation(QStandardPaths::DesktopLocation);
    if (path && !QFileInfo(*path).isDir())
        QDir().mkpath(*path); // a failure shows as the write's
    return path;
}

} // namespace vesklar::platform
