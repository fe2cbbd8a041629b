// Whole-file reads through one descriptor, checked to be a regular file before any read.
#include "platform/system/file_read.hpp"

#include "platform/system/text_boundary.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vesklar::platform {

Result<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failure(std::strerror(errno));
    const auto fail = [fd](std::string why) {
        ::close(fd);
        return failure(std::move(why));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    if (st.st_size > maxBytes)
        return fail(tooLarge);
    // The size may change while it is read: read to the end, but never past the bound.
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxBytes)
                return fail(tooLarge);
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(std::strerror(errno));
        }
        if (n == 0)
            break;
        filled += n;
    }
    ::close(fd);
    if (filled > maxBytes)
        return failure(tooLarge);
    bytes.resize(filled);
    return bytes;
}

} // namespace vesklar::platform
