// Writing a whole file in one step: readers see the old content or the complete new one.
#pragma once

#include "base/result.hpp"

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>
#include <sys/types.h>

namespace vesklar::platform {

// Every write here replaces a whole file: the content goes into a temporary beside the file,
// is checked, synced to the disk and only then renamed over it, so that a reader sees the old
// file or the complete new one. A link at the path is followed (through every link): what it
// names is replaced and the link keeps pointing at it. What it names must be a regular file or
// nothing yet; a device, a pipe, a socket or a folder is refused as "not a regular file: PATH",
// reached through a link or not. In a sticky folder that everyone may write to (/tmp), a link
// that is neither the user's nor the folder owner's was planted by someone else and is refused
// as "LINK: link owned by another user". The folder is not created. Failures carry the
// system's own error text.
//
// Temporaries are hidden files of the pattern ".NAME.XXXXXX.part" in the target's folder. A
// write that does not complete (it fails, is dropped, or its program closes or is ended by a
// signal it handles) removes its temporary at once; only a killed process leaves one behind, and
// every later write into that folder removes those left there (of any NAME) once they are stale:
// unlocked and untouched for a minute. Nothing else is ever removed.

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
    // For a file under a name of its own that replaces nothing: the temporary is made in the
    // folder of `path`, and commitAsNew() claims the name.
    static Result<FileReplacement> beginNew(const QString& path);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    FileReplacement& operator=(FileReplacement&&) = delete;
    ~FileReplacement();

    QString temporaryPath() const;
    Result<> write(const QByteArray& bytes);
    // At most once; afterwards the replacement is spent.
    Result<> commit();
    // For beginNew(): syncs the temporary and gives it the name `path`, or, when something is
    // there by the time it is complete (a file, a link, a folder), the first free one of
    // nextName(path), nextName(nextName(path)), …; never replaces anything. Gives the name
    // taken. Like commit() otherwise.
    Result<QString> commitAsNew(const std::function<QString(const QString& taken)>& nextName);

private:
    FileReplacement() = default;
    static Result<FileReplacement> make(std::string target, mode_t mode);
    // The rename's folder synced, the descriptor closed, the temporary no longer ours to remove.
    void settle();
    // A failed commit: the temporary goes (unless a signal took it already) and the failure.
    tl::unexpected<Error> abandon(int error);

    int fd_ = -1;   // holds the lock
    int live_ = -1; // the temporary's entry among those a signal removes
    std::string target_;
    std::string dir_;
    std::string temp_;
};

// Appends `bytes` to an existing regular file in one step: on a failure the file is cut back
// to its old length, so it never ends in part of an append.
Result<> appendToFile(const QString& path, const QByteArray& bytes);

// For a signal handler, with calls safe in one only: removes the temporary of every write still
// in progress, whose commit then fails; what is committed already stays.
void removeUnfinishedTemporaries();

// Writes past the file-size limit then fail with "File too large" instead of ending the
// process (SIGXFSZ); called once at start-up.
void ignoreFileSizeSignal();

} // namespace vesklar::platform
