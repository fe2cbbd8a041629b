// The Full Disk Access settings address.
#include "state/full_disk_access.hpp"

#include "engine/database_paths.hpp"
#include "platform/system/text_boundary.hpp"

#include <QString>

namespace vesklar {

namespace {
#if !defined(Q_OS_MACOS)
// Only outside macOS: the Messages folder as text, shared by the settings address and by the
// folder opener, so that both name the same place.
QString messagesFolderText() {
    return platform::pathText(messagesFolder());
}
#endif
} // namespace

// On macOS the address is built once and kept in a function-local static; elsewhere a new file URL
// is made at each call. Both branches return a value.
std::optional<QUrl> fullDiskAccessSettingsURL() {
#if defined(Q_OS_MACOS)
    static const QUrl url(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    return url;
#else
    return QUrl::fromLocalFile(messagesFolderText());
#endif
}

void openFullDiskAccessPlace(platform::Workspace& workspace) {
#if defined(Q_OS_MACOS)
    if (const std::optional<QUrl> url = fullDiskAccessSettingsURL())
        (void)workspace.openUrl(*url);
#else
    (void)workspace.openFolder(messagesFolderText());
#endif
}

} // namespace vesklar
