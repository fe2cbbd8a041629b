// Atomic whole-file writes: a temporary beside the target, written, synced and renamed.
#include "state/atomic_file.hpp"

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

namespace vesklar {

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

Result<> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    std::string target = QFile::encodeName(path).toStdString();
    if (target.empty())
        return systemFailure(ENOENT);
    // A link keeps pointing where it did: the file it names is replaced.
    mode_t mode = newFileMode();
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return failure("not a regular file: " + target);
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
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return systemFailure(error);
    };
    // Held until the rename, so that another save does not take this for a leftover.
    if (::flock(fd, LOCK_EX) != 0 || ::fchmod(fd, mode) != 0)
        return abandon(errno);
    if (auto written = writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        !written) {
        ::close(fd);
        ::unlink(temp.c_str());
        return written;
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return systemFailure(error);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return systemFailure(error);
    }
    // The rename itself reaches the disk with the folder.
    if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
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

} // namespace vesklar
