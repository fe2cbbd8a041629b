// Reading a whole file that may be anything: only a regular file is read, and opening never
// blocks (as it would on a pipe with no writer).
#pragma once

#include "base/result.hpp"

#include <QByteArray>
#include <QString>

namespace vesklar::platform {

// The content of the regular file at `path` (a link is followed), or why there is none: the
// system's error text, "not a regular file", or "larger than N bytes" beyond `maxBytes`.
Result<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

} // namespace vesklar::platform
