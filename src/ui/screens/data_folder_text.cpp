// The data folder's name for reading.
#include "ui/screens/data_folder_text.hpp"

#include "state/cache_file.hpp"

#include <QDir>

namespace vesklar {

// Falls back to the macOS path text when there is no cache folder. The '/' in the prefix test
// means a home of "/home/a" turns "/home/a/x" into "~/x", but leaves "/home/ab" unchanged.
QString dataFolderText() {
    const std::optional<QString> dir = cacheDirectory();
    if (!dir)
        return QStringLiteral("~/Library/Application Support/Vesklar");
    const QString home = QDir::homePath();
    return dir->startsWith(home + '/') ? QStringLiteral("~") + dir->mid(home.size()) : *dir;
}

} // namespace vesklar
