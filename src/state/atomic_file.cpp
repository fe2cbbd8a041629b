// Atomic whole-file writes through QSaveFile.
#include "state/atomic_file.hpp"

#include <QSaveFile>

namespace vesklar {

Result<> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString().toStdString());
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return failure(error.toStdString());
    }
    if (!file.commit())
        return failure(file.errorString().toStdString());
    return {};
}

} // namespace vesklar
