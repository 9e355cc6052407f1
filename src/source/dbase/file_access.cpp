#include "source/dbase/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "model/regular_file.h"
#include "model/text.h"
#include "source/engine.h"

namespace dorvask::source {

namespace fs = std::filesystem;

namespace {

std::string LowerLatin(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

BinaryFile::BinaryFile(fs::path path) : path_(std::move(path)) {
    OpenedFile opened = OpenRegularFile(path_);
    if (opened.fd < 0) throw FileAccessError(opened.error);
    fd_ = opened.fd;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw FileAccessError("Cannot read " + path_.string() + ": " + std::strerror(err));
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
}

BinaryFile::~BinaryFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string BinaryFile::ReadSome(std::uint64_t offset, std::size_t length) const {
    if (offset >= size_) return {};
    if (length > size_ - offset) length = static_cast<std::size_t>(size_ - offset);
    std::string out(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        ssize_t n =
            ::pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileAccessError("Cannot read " + path_.string() + ": " + std::strerror(errno));
        }
        if (n == 0) break;  // the file shrank under us
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

std::string BinaryFile::Read(std::uint64_t offset, std::size_t length,
                             std::string_view what) const {
    std::string out = ReadSome(offset, length);
    if (out.size() != length) {
        // A file cut while it is read is told with the size it has now, beside the one it had.
        struct stat st {};
        const std::uint64_t now =
            ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : size_;
        throw SourceError(path_.string() + " is truncated: " + std::string(what) + " needs " +
                          std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                          ", the file has " + std::to_string(now) +
                          (now == size_ ? std::string()
                                        : " (it had " + std::to_string(size_) +
                                              " when it was opened: it was cut while being read)"));
    }
    return out;
}

fs::path FindSibling(const fs::path& file, std::string_view extension) {
    fs::path dir = file.parent_path();
    std::string stem = file.stem().string();
    std::string upper_ext = text::UpperLatin(extension);
    std::error_code ec;
    // The usual spellings first: they need no directory scan.
    for (const std::string& ext : {upper_ext, LowerLatin(upper_ext)}) {
        fs::path candidate = dir / (stem + ext);
        if (SomethingAt(candidate)) return candidate;
    }
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return {};
        const fs::path& p = it->path();
        if (text::UpperLatin(p.extension().string()) == upper_ext &&
            text::EqualIgnoringLatinCase(p.stem().string(), stem)) {
            return p;
        }
    }
    return {};
}

fs::path ExpectedSibling(const fs::path& file, std::string_view extension) {
    std::string own = file.extension().string();
    bool lower = own.size() > 1 && std::islower(static_cast<unsigned char>(own[1]));
    std::string ext = text::UpperLatin(extension);
    fs::path p = file;
    p.replace_extension(lower ? LowerLatin(ext) : ext);
    return p;
}

}  // namespace dorvask::source
