// Writing a whole file in one step: readers see the old content or the complete new one.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vesklar {

// Writes `bytes` beside `path` and moves the result into place. The folder is not created.
// Gives the error text on failure, nothing on success.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace vesklar
