// Writing a whole file in one step: readers see the old content or the complete new one.
#pragma once

#include "base/result.hpp"

#include <QByteArray>
#include <QString>

namespace vesklar {

// Writes `bytes` to a temporary file beside `path` (beside the file a link at `path` points
// to), checks every write, syncs it to the disk and only then renames it over the target. On
// any failure the old file stays, the temporary is removed, and the failure carries the
// system's own error text. Temporaries that an earlier, interrupted write of the same target
// left behind are removed first. A target that exists and is not a regular file is refused.
// The folder is not created.
Result<> writeFileAtomically(const QString& path, const QByteArray& bytes);

// Appends `bytes` to an existing regular file in one step: on a failure the file is cut back
// to its old length, so it never ends in part of an append.
Result<> appendToFile(const QString& path, const QByteArray& bytes);

// Writes past the file-size limit then fail with "File too large" instead of ending the
// process (SIGXFSZ); called once at start-up.
void ignoreFileSizeSignal();

} // namespace vesklar
