// Atomic whole-file writes: a temporary beside the target, written, synced and renamed.
#include "platform/system/atomic_file.hpp"

#include "platform/system/text_boundary.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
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

// The file a write to `path` replaces: the path itself, or what the links there lead to, so
// that a link keeps pointing at the new file. Only a regular file, or nothing yet, is replaced;
// anything else (a device, a pipe, a socket, a folder) is refused, reached through a link or
// not.
Result<std::string> replacedFile(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < maxLinks; ++hop) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode))
                return failure("not a regular file: " + path);
            std::unique_ptr<char, decltype(&std::free)> real(::realpath(at.c_str(), nullptr),
                                                             &std::free);
            if (!real)
                return systemFailure(errno);
            return std::string(real.get());
        }
        if (errno != ENOENT)
            return systemFailure(errno);
        // Nothing there, or a link to nothing: the file at the end of the links is made.
        if (::lstat(at.c_str(), &st) != 0)
            return errno == ENOENT ? Result<std::string>(at) : systemFailure(errno);
        if (!S_ISLNK(st.st_mode))
            continue; // another write made it meanwhile: look again
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0)
            return systemFailure(errno);
        link.resize(static_cast<size_t>(n));
        at = link.starts_with('/') ? link : folderOf(at) + link;
    }
    return systemFailure(ELOOP);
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
    const std::string dir = folderOf(*target);
    const std::string name = target->substr(dir.size());
    removeStaleTemporaries(dir.empty() ? "." : dir);

    std::string temp = dir + std::string(tempPrefix) + name + "." +
                       std::string(tempRandomChars, 'X') + std::string(tempSuffix);
    const int fd = ::mkostemps(temp.data(), static_cast<int>(tempSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return systemFailure(errno);
    FileReplacement r;
    r.fd_ = fd;
    r.target_ = std::move(*target);
    r.dir_ = dir.empty() ? "." : dir;
    r.temp_ = std::move(temp);
    if (::flock(fd, LOCK_EX) != 0 || ::fchmod(fd, mode) != 0)
        return systemFailure(errno); // r removes the temporary
    return r;
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), target_(std::move(other.target_)),
      dir_(std::move(other.dir_)), temp_(std::move(other.temp_)) {}

FileReplacement::~FileReplacement() {
    if (fd_ < 0)
        return;
    // Removed while still locked, so that nobody else takes it for a leftover meanwhile.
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

Result<> FileReplacement::commit() {
    if (fd_ < 0)
        return systemFailure(EBADF);
    // The lock is held through the rename: an unlocked temporary is nobody's.
    if (::fsync(fd_) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp_.c_str());
        ::close(std::exchange(fd_, -1));
        return systemFailure(error);
    }
    // The rename itself reaches the disk with the folder.
    if (const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // The content is on the disk already; closing can lose nothing of it.
    ::close(std::exchange(fd_, -1));
    return {};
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
    const std::string target = nativePath(path);
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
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
        return failure("not a regular file: " + target);
    }
    Result<> written = writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!written && ::ftruncate(fd, st.st_size) != 0) {
        // The cut line stays; the failure is reported all the same.
    }
    if (::close(fd) != 0 && written)
        written = systemFailure(errno);
    return written;
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace vesklar::platform
