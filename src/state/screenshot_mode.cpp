// Screenshot settings and the debug log beside the screenshot.
#include "state/screenshot_mode.hpp"

#include "platform/system/atomic_file.hpp"
#include "platform/system/text_boundary.hpp"

#include <QDateTime>
#include <QFile>
#include <QString>

namespace vesklar {

ScreenshotSettings& screenshotSettings() {
    static ScreenshotSettings settings;
    return settings;
}

void debugLog(std::string_view message) {
    const std::optional<std::string>& path = screenshotSettings().path;
    if (!path)
        return;
    // "2024-05-01 18:30:00 +0000", the usual text form of a date.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss '+0000'"));
    const std::string line = platform::utf8Text(stamp) + ' ' + std::string(message) + '\n';
    const QByteArray bytes = QByteArray::fromStdString(line);
    const QString logPath = platform::pathText(*path + ".log");
    // Created atomically, appended to once it exists; a failure to write it is ignored.
    if (QFile::exists(logPath))
        (void)platform::appendToFile(logPath, bytes);
    else
        (void)platform::writeFileAtomically(logPath, bytes);
}

} // namespace vesklar
