// Writing a whole file in one step: readers see the old content or the complete new one.
#pragma once

#include "base/result.hpp"

#include <QByteArray>
#include <QString>
#include <string>

namespace vesklar::platform {

// Writes `bytes` to a temporary file beside `path` (beside the file a link at `path` points
// to), checks every write, syncs it to the disk and only then renames it over the target. On
// any failure the old file stays, the temporary is removed, and the failure carries the
// system's own error text. Temporaries that an earlier, interrupted write of the same target
// left behind are removed first. A target that exists and is not a regular file is refused.
// The folder is not created.
Result<> writeFileAtomically(const QString& path, const QByteArray& bytes);

// The same replacement in steps, for content another writer puts into temporaryPath() (by
// name, as an encoder does): begin makes the temporary, commit syncs and renames it over the
// target, and a replacement dropped before commit removes its temporary, the target untouched.
class FileReplacement {
public:
    // A link at `path` is followed (the file it names is replaced) unless `replaceLink`: then
    // the link itself is replaced.
    static Result<FileReplacement> begin(const QString& path, bool replaceLink = false);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    FileReplacement& operator=(FileReplacement&&) = delete;
    ~FileReplacement();

    QString temporaryPath() const;
    Result<> write(const QByteArray& bytes);
    Result<> commit();

private:
    FileReplacement() = default;
    int fd_ = -1;
    std::string target_;
    std::string dir_;
    std::string temp_;
};

// Appends `bytes` to an existing regular file in one step: on a failure the file is cut back
// to its old length, so it never ends in part of an append.
Result<> appendToFile(const QString& path, const QByteArray& bytes);

// Writes past the file-size limit then fail with "File too large" instead of ending the
// process (SIGXFSZ); called once at start-up.
void ignoreFileSizeSignal();

} // namespace vesklar::platform
