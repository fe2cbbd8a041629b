// Writing a rendered card as a PNG file on the Desktop under a name that never overwrites.
#include "ui/share/desktop_png.hpp"

#include "platform/system/places.hpp"
#include "ui/kit/ui_text.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesklar {

QString cardFileBaseName(std::string_view title, std::optional<int64_t> year) {
    const QString yearText = year ? QString::number(*year) : QStringLiteral("all-time");
    return QStringLiteral("Vesklar ") + uiText(title) + QLatin1Char(' ') + yearText;
}

Result<QByteArray> encodePNG(const QImage& image) {
    if (image.isNull())
        return failure("there is no picture to encode");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty())
        return failure("the picture cannot be encoded as PNG");
    return bytes;
}

namespace {

// A dangling symbolic link counts as taken: writing through it would put the file elsewhere.
bool isTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

Result<QString> savePNGToFolder(const QImage& image, const QString& folder,
                                const QString& baseName) {
    const auto png = TRY(encodePNG(image));
    if (folder.isEmpty())
        return failure("there is no Desktop folder");
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        return failure(utf8Text(folder) + " is not a folder");

    for (int64_t n = 1;; ++n) {
        const QString name =
            n == 1 ? baseName + QStringLiteral(".png")
                   : baseName + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".png");
        const QString path = dir.filePath(name);
        if (isTaken(path))
            continue;
        // NewOnly creates exclusively, so a file that appeared since the check is never replaced.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (isTaken(path))
                continue; // someone else took the name in between
            return failure("cannot create " + utf8Text(path) + ": " + utf8Text(file.errorString()));
        }
        const bool written = file.write(png) == png.size() && file.flush();
        const QString problem = file.errorString();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            // A half-written picture is worse than none.
            QFile::remove(path);
            return failure("cannot write " + utf8Text(path) + ": " + utf8Text(problem));
        }
        return path;
    }
}

QString desktopFolder() {
    // No Desktop named means nowhere to save: the caller reports it, nothing goes elsewhere.
    return platform::desktopDirectory().value_or(QString());
}

Result<QString> savePNGToDesktop(const QImage& image, ShareCard card, std::optional<int64_t> year,
                                 const QString& folder) {
    return savePNGToFolder(image, folder, cardFileBaseName(shareCard::title(card), year));
}

} // namespace vesklar
