// Writing a whole file in one step: readers see the old content or the complete new one.
#pragma once

#include "base/result.hpp"

#include <QByteArray>
#include <QString>
#include <string>

namespace vesklar::platform {

// Every write here replaces a whole file: the content goes into a temporary beside the file,
// is checked, synced to the disk and only then renamed over it, so that a reader sees the old
// file or the complete new one. A link at the path is followed (through every link): what it
// names is replaced and the link keeps pointing at it. What it names must be a regular file or
// nothing yet; a device, a pipe, a socket or a folder is refused as "not a regular file: PATH",
// reached through a link or not. The folder is not created. Failures carry the system's own
// error text.
//
// Temporaries are hidden files of the pattern ".NAME.XXXXXX.part" in the target's folder. A
// write that does not complete (it fails, is dropped, or its program closes) removes its
// temporary at once; only a killed process leaves one behind, and every later write into that
// folder removes those left there (of any NAME) once they are stale: unlocked and untouched for
// a minute. Nothing else is ever removed.

// The whole replacement in one call.
Result<> writeFileAtomically(const QString& path, const QByteArray& bytes);

// The same replacement in steps, for content another writer puts into temporaryPath() by name
// (as an encoder does). begin() makes the temporary, locked until the end; commit() syncs it
// and renames it over the target. A replacement destroyed before a successful commit() (after
// a failed write or commit, or when its work is cancelled) removes its temporary and leaves the
// target as it was; so does a commit() that fails.
class FileReplacement {
public:
    static Result<FileReplacement> begin(const QString& path);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    FileReplacement& operator=(FileReplacement&&) = delete;
    ~FileReplacement();

    QString temporaryPath() const;
    Result<> write(const QByteArray& bytes);
    // At most once; afterwards the replacement is spent.
    Result<> commit();

private:
    FileReplacement() = default;
    int fd_ = -1; // holds the lock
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
