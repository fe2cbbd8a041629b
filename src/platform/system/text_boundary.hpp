// Where the program's two kinds of text meet. Below ui/ text is UTF-8 in std::string; from ui/
// up it is QString. File paths are the system's bytes below and QString above. Every crossing
// goes through one of these two pairs.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace vesklar::platform {

inline QString uiText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string utf8Text(const QString& text) {
    return text.toStdString();
}

// A path as the system spells it (its file-name encoding, UTF-8 here), for POSIX calls,
// SQLite and FFmpeg.
inline std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

inline QString pathText(std::string_view native) {
    return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

} // namespace vesklar::platform
