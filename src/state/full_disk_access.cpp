// The Full Disk Access settings address.
#include "state/full_disk_access.hpp"

#include "engine/database_paths.hpp"

#include <QFileInfo>
#include <QString>

namespace vesklar {

std::optional<QUrl> fullDiskAccessSettingsURL() {
#if defined(Q_OS_MACOS)
    static const QUrl url(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    return url;
#else
    const QString folder =
        QString::fromStdString(homeDirectory()) + QStringLiteral("/Library/Messages");
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(folder);
#endif
}

} // namespace vesklar
