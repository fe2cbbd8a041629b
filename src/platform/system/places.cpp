// Standard folders through QStandardPaths.
#include "platform/system/places.hpp"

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
    return firstLocation(QStandardPaths::DesktopLocation);
}

} // namespace vesklar::platform
