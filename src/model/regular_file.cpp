#include "model/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dorvask {

namespace fs = std::filesystem;

namespace {

fs::file_type TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return fs::file_type::regular;
    if (S_ISDIR(mode)) return fs::file_type::directory;
    if (S_ISFIFO(mode)) return fs::file_type::fifo;
    if (S_ISSOCK(mode)) return fs::file_type::socket;
    if (S_ISCHR(mode)) return fs::file_type::character;
    if (S_ISBLK(mode)) return fs::file_type::block;
    return fs::file_type::unknown;
}

std::string NotRegular(const fs::path& path, fs::file_type type) {
    return path.string() + " cannot be read: not a regular file (" + FileKind(type) + ")";
}

// Why `path` could not be opened: a dangling link is told as one, with where it points (an
// unmounted share looks like this).
OpenedFile OpenFailed(const fs::path& path, int err) {
    OpenedFile failed;
    std::error_code ec;
    if (err == ENOENT && fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path target = fs::read_symlink(path, ec);
        failed.error = path.string() + " cannot be read: no such file (a link to " +
                       (ec ? std::string("a name that cannot be read") : target.string()) + ")";
        return failed;
    }
    failed.missing = err == ENOENT || err == ENOTDIR;
    // Opening a socket fails with ENXIO: it is no file to read either.
    if (err == ENXIO) {
        failed.error = NotRegular(path, fs::file_type::socket);
        failed.missing = false;
        return failed;
    }
    failed.error = "Cannot open " + path.string() + ": " + std::strerror(err);
    return failed;
}

}  // namespace

std::string FileKind(fs::file_type type) {
    switch (type) {
        case fs::file_type::regular:
            return {};
        case fs::file_type::directory:
            return "a directory";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::character:
        case fs::file_type::block:
            return "a device";
        default:
            return "not a file";
    }
}

bool SomethingAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

OpenedFile OpenRegularFile(const fs::path& path) {
    // A look before the open keeps a device from being opened at all (opening some does
    // something); the open itself never waits, and what it opened is checked again.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return {-1, NotRegular(path, TypeOf(st.st_mode))};
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return OpenFailed(path, errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int err = errno;
        ::close(fd);
        return {-1, "Cannot read " + path.string() + ": " + std::strerror(err)};
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return {-1, NotRegular(path, TypeOf(opened.st_mode))};
    }
    // Reads of a regular file never wait anyway; the flag goes for whoever reads on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return {fd, {}};
}

}  // namespace dorvask
