// Atomic whole-file writes: a temporary beside the target, written, synced and renamed.
#include "platform/system/atomic_file.hpp"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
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

std::string errorText(int error) {
    return std::strerror(error);
}

tl::unexpected<Error> systemFailure(int error) {
    return failure(errorText(error));
}

bool isTemporaryOf(std::string_view entry, std::string_view name) {
    const size_t expected =
        tempPrefix.size() + name.size() + 1 + tempRandomChars + tempSuffix.size();
    if (entry.size() != expected || !entry.starts_with(tempPrefix) || !entry.ends_with(tempSuffix))
        return false;
    entry.remove_prefix(tempPrefix.size());
    if (!entry.starts_with(name) || entry[name.size()] != '.')
        return false;
    entry.remove_prefix(name.size() + 1);
    for (size_t i = 0; i < tempRandomChars; ++i) {
        const char c = entry[i];
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum)
            return false;
    }
    return true;
}

// A temporary whose writer is still at work holds a lock on it; one nobody holds was left by
// a write that never finished. Only regular files are looked at, never what a link names.
void removeStaleTemporaries(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const int dirFd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (!isTemporaryOf(e->d_name, name))
            continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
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

Result<FileReplacement> FileReplacement::begin(const QString& path, bool replaceLink) {
    std::string target = QFile::encodeName(path).toStdString();
    if (target.empty())
        return systemFailure(ENOENT);
    mode_t mode = newFileMode();
    struct stat st {};
    if (replaceLink && ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // The rename replaces the link; what it names is never opened.
    } else if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return failure("not a regular file: " + target);
        // A link keeps pointing where it did: the file it names is replaced.
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        mode = st.st_mode & 07777;
    }
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    removeStaleTemporaries(dir, name);

    std::string temp = (slash == std::string::npos ? std::string() : dir) +
                       std::string(tempPrefix) + name + "." + std::string(tempRandomChars, 'X') +
                       std::string(tempSuffix);
    const int fd = ::mkostemps(temp.data(), static_cast<int>(tempSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return systemFailure(errno);
    FileReplacement r;
    r.fd_ = fd;
    r.target_ = std::move(target);
    r.dir_ = dir;
    r.temp_ = std::move(temp);
    // Held until the rename, so that another save does not take this for a leftover.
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
    ::close(fd_);
    ::unlink(temp_.c_str());
}

QString FileReplacement::temporaryPath() const {
    return QFile::decodeName(QByteArray::fromStdString(temp_));
}

Result<> FileReplacement::write(const QByteArray& bytes) {
    return writeAll(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
}

Result<> FileReplacement::commit() {
    const int fd = std::exchange(fd_, -1);
    const auto abandon = [&](int error) {
        ::unlink(temp_.c_str());
        return systemFailure(error);
    };
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return abandon(error);
    }
    if (::close(fd) != 0)
        return abandon(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        return abandon(errno);
    // The rename itself reaches the disk with the folder.
    if (const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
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
    const std::string target = QFile::encodeName(path).toStdString();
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
