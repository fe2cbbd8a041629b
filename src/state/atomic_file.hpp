// Writing a whole file in one step: readers see the old content or the complete new one.
#pragma once

#include "base/result.hpp"

#include <QByteArray>
#include <QString>

namespace vesklar {

// Writes `bytes` beside `path` and moves the result into place. The folder is not created.
Result<> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace vesklar
