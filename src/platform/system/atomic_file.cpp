// Atomic whole-file writes: a temporary beside the target, written, synced and renamed.
#include "platform/system/atomic_file.hpp"

#include "platform/system/termination_signals.hpp"
#include "platform/system/text_boundary.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vesklar::platform {

namespace {

// Temporaries are named ".<target name>.XXXXXX.part": hidden, and unlike any name a person
// gives a file, so that only our own leftovers match.
constexpr std::string_view tempPrefix = ".";
constexpr std::string_view tempSuffix = ".part";
constexpr size_t tempRandomChars = 6;
// A writer holds a lock on its temporary from a moment after making it until after the rename.
// One that nobody holds and nothing has touched for this long was left by a write that will
// never finish; a younger one may be a writer's that has not taken its lock yet.
constexpr std::chrono::seconds staleAfter{60};
// As the system resolves a path.
constexpr int maxLinks = 40;

// The temporaries of writes in progress, where a signal handler can remove them: fixed
// buffers and atomics, nothing that allocates or locks. An entry is made free → filled → live
// by its writer; live → free by its writer again, or live → removed by the handler, for good.
enum : int { entryFree, entryFilling, entryLive, entryRemoved };
struct LiveTemporary {
    std::atomic<int> state{entryFree};
    char path[PATH_MAX];
};
constexpr int liveEntries = 64;
LiveTemporary liveTemporaries[liveEntries];
// Writers between making a temporary and entering it, on threads that hold the signals off.
std::atomic<int> temporariesBeingMade{0};

// The entry for `path`, or -1 when none is free (the write is then unprotected, not refused).
int enterLive(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < liveEntries; ++i) {
        int expected = entryFree;
        if (liveTemporaries[i].state.compare_exchange_strong(expected, entryFilling)) {
            std::memcpy(liveTemporaries[i].path, path.c_str(), path.size() + 1);
            liveTemporaries[i].state.store(entryLive);
            return i;
        }
    }
    return -1;
}

// Whether the temporary is still there for its writer to remove or rename: false once a
// signal's handler has taken it.
bool leaveLive(int entry) {
    if (entry < 0)
        return true;
    int expected = entryLive;
    return liveTemporaries[entry].state.compare_exchange_strong(expected, entryFree);
}

std::string errorText(int error) {
    return std::strerror(error);
}

tl::unexpected<Error> systemFailure(int error) {
    return failure(errorText(error));
}

bool isTemporaryName(std::string_view entry) {
    const size_t tail = 1 + tempRandomChars + tempSuffix.size();
    if (entry.size() <= tempPrefix.size() + tail || !entry.starts_with(tempPrefix) ||
        !entry.ends_with(tempSuffix))
        return false;
    entry.remove_suffix(tempSuffix.size());
    const std::string_view random = entry.substr(entry.size() - tempRandomChars);
    if (entry[entry.size() - tempRandomChars - 1] != '.')
        return false;
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool untouchedFor(const struct stat& st, std::chrono::seconds age) {
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return std::chrono::system_clock::now() - modified >= age;
}

// Removes what interrupted writes into `dir` left behind, whatever file they were for: regular
// files of ours, of our name pattern, that nobody holds and nothing touched for a while. What a
// link there names is never looked at.
void removeStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const int dirFd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (!isTemporaryName(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || !untouchedFor(st, staleAfter))
            continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino &&
            opened.st_dev == st.st_dev && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// The mode a new file gets from open(2): 0666 less the umask, which only /proc shows without
// changing it.
mode_t newFileMode() {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A link planted by someone else: in a sticky folder that everyone may write to, one whose
// owner is neither the user nor the folder's, as the kernel's protected-symlinks rule has it
// (not every system has that rule, nor has it on).
bool plantedByAnother(const std::string& link, const struct stat& st) {
    if (st.st_uid == ::geteuid())
        return false;
    const std::string folder = folderOf(link);
    struct stat dir {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0)
        return false;
    return (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) && st.st_uid != dir.st_uid;
}

// The file a write to `path` replaces: the path itself, or what the links there lead to, so
// that a link keeps pointing at the new file. Only a regular file, or nothing yet, is replaced;
// anything else (a device, a pipe, a socket, a folder) is refused, reached through a link or
// not, and so is a link planted by another user.
Result<std::string> replacedFile(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < maxLinks; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0)
            // Nothing there, or a link to nothing: the file at the end of the links is made.
            return errno == ENOENT ? Result<std::string>(at) : systemFailure(errno);
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode))
                return failure("not a regular file: " + path);
            std::unique_ptr<char, decltype(&std::free)> real(::realpath(at.c_str(), nullptr),
                                                             &std::free);
            if (!real)
                return systemFailure(errno);
            return std::string(real.get());
        }
        if (plantedByAnother(at, st))
            return failure(at + ": link owned by another user");
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) {
            if (errno == EINVAL)
                continue; // no longer a link: another write replaced it meanwhile
            return systemFailure(errno);
        }
        link.resize(static_cast<size_t>(n));
        at = link.starts_with('/') ? link : folderOf(at) + link;
    }
    return systemFailure(ELOOP);
}

// Gives `from` the name `to` unless something is there already: 0, or why not (EEXIST when
// the name is taken).
int claimName(const std::string& from, const std::string& to) {
#if defined(__APPLE__)
    if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0)
        return 0;
    if (errno != ENOTSUP)
        return errno;
#elif defined(__linux__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A file system without such a rename: a second link claims the name just as exclusively.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

Result<> writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemFailure(errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

} // namespace

Result<FileReplacement> FileReplacement::begin(const QString& path) {
    const std::string given = nativePath(path);
    if (given.empty())
        return systemFailure(ENOENT);
    Result<std::string> target = replacedFile(given);
    if (!target)
        return failure(std::move(target.error()));
    mode_t mode = newFileMode();
    if (struct stat st {}; ::stat(target->c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    return make(std::move(*target), mode);
}

Result<FileReplacement> FileReplacement::beginNew(const QString& path) {
    std::string given = nativePath(path);
    if (given.empty())
        return systemFailure(ENOENT);
    return make(std::move(given), newFileMode());
}

Result<FileReplacement> FileReplacement::make(std::string target, mode_t mode) {
    const std::string dir = folderOf(target);
    const std::string name = target.substr(dir.size());
    removeStaleTemporaries(dir.empty() ? "." : dir);

    std::string temp = dir + std::string(tempPrefix) + name + "." +
                       std::string(tempRandomChars, 'X') + std::string(tempSuffix);
    FileReplacement r;
    {
        // Made and entered with no handler in between on this thread; one on another thread
        // waits for the entry.
        const TerminationSignalsHeld held;
        temporariesBeingMade.fetch_add(1);
        r.fd_ = ::mkostemps(temp.data(), static_cast<int>(tempSuffix.size()), O_CLOEXEC);
        const int error = errno;
        if (r.fd_ >= 0)
            r.live_ = enterLive(temp);
        temporariesBeingMade.fetch_sub(1);
        if (r.fd_ < 0)
            return systemFailure(error);
    }
    r.target_ = std::move(target);
    r.dir_ = dir.empty() ? "." : dir;
    r.temp_ = std::move(temp);
    if (::flock(r.fd_, LOCK_EX) != 0 || ::fchmod(r.fd_, mode) != 0)
        return systemFailure(errno); // r removes the temporary
    return r;
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), live_(std::exchange(other.live_, -1)),
      target_(std::move(other.target_)), dir_(std::move(other.dir_)),
      temp_(std::move(other.temp_)) {}

FileReplacement::~FileReplacement() {
    if (fd_ < 0)
        return;
    // Removed while still locked, so that nobody else takes it for a leftover meanwhile.
    if (leaveLive(std::exchange(live_, -1)))
        ::unlink(temp_.c_str());
    ::close(fd_);
}

QString FileReplacement::temporaryPath() const {
    return pathText(temp_);
}

Result<> FileReplacement::write(const QByteArray& bytes) {
    if (fd_ < 0)
        return systemFailure(EBADF);
    return writeAll(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
}

tl::unexpected<Error> FileReplacement::abandon(int error) {
    const bool ours = leaveLive(std::exchange(live_, -1));
    if (ours)
        ::unlink(temp_.c_str());
    ::close(std::exchange(fd_, -1));
    return ours ? systemFailure(error) : failure("cancelled");
}

void FileReplacement::settle() {
    // The rename itself reaches the disk with the folder.
    if (const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // The content is on the disk already; closing can lose nothing of it.
    (void)leaveLive(std::exchange(live_, -1));
    ::close(std::exchange(fd_, -1));
}

Result<> FileReplacement::commit() {
    if (fd_ < 0)
        return systemFailure(EBADF);
    // The lock is held through the rename: an unlocked temporary is nobody's.
    if (::fsync(fd_) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0)
        return abandon(errno);
    settle();
    return {};
}

Result<QString>
FileReplacement::commitAsNew(const std::function<QString(const QString& taken)>& nextName) {
    if (fd_ < 0)
        return systemFailure(EBADF);
    if (::fsync(fd_) != 0)
        return abandon(errno);
    std::string name = target_;
    for (;;) {
        const int claimed = claimName(temp_, name);
        if (claimed == 0)
            break;
        if (claimed != EEXIST)
            return abandon(claimed);
        name = nativePath(nextName(pathText(name)));
        if (name.empty())
            return abandon(EEXIST);
    }
    settle();
    return pathText(name);
}

Result<> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    Result<FileReplacement> replacement = FileReplacement::begin(path);
    if (!replacement)
        return failure(std::move(replacement.error()));
    if (Result<> written = replacement->write(bytes); !written)
        return written;
    return replacement->commit();
}

Result<> appendToFile(const QString& path, const QByteArray& bytes) {
    const std::string given = nativePath(path);
    if (given.empty())
        return systemFailure(ENOENT);
    // Links are followed as for a replacement, planted ones refused.
    Result<std::string> resolved = replacedFile(given);
    if (!resolved)
        return failure(std::move(resolved.error()));
    const std::string& target = *resolved;
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return systemFailure(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return systemFailure(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure("not a regular file: " + given);
    }
    Result<> written = writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!written && ::ftruncate(fd, st.st_size) != 0) {
        // The cut line stays; the failure is reported all the same.
    }
    if (::close(fd) != 0 && written)
        written = systemFailure(errno);
    return written;
}

void removeUnfinishedTemporaries() {
    const auto sweep = [] {
        for (LiveTemporary& t : liveTemporaries) {
            int expected = entryLive;
            if (t.state.compare_exchange_strong(expected, entryRemoved))
                ::unlink(t.path);
        }
    };
    sweep();
    // A temporary being made on another thread is entered within moments; poll(2) is the
    // sleep a handler may call.
    for (int waited = 0; waited < 200 && temporariesBeingMade.load() > 0; ++waited)
        ::poll(nullptr, 0, 1);
    sweep();
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace vesklar::platform
