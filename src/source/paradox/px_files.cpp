#include "source/paradox/px_files.h"

#include <sys/types.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/regular_file.h"
#include "model/text.h"
#include "source/engine.h"

namespace dorvask::source::paradox {

namespace fs = std::filesystem;

PxFile::PxFile(const fs::path& path) : name_(path.string()) {
    OpenedFile opened = OpenRegularFile(path);
    if (opened.fd < 0) throw FileAccessError(opened.error);
    file_.reset(::fdopen(opened.fd, "rb"));
    if (!file_) {
        const int err = errno;
        ::close(opened.fd);
        throw FileAccessError("Cannot open " + name_ + ": " + std::strerror(err));
    }
    if (fseeko(file_.get(), 0, SEEK_END) != 0) throw SourceError("Cannot read " + name_);
    off_t end = ftello(file_.get());
    if (end < 0) throw SourceError("Cannot read " + name_);
    size_ = static_cast<std::uint64_t>(end);
}

void PxFile::CheckRange(std::uint64_t offset, std::size_t n) const {
    if (offset > size_ || n > size_ - offset) {
        throw SourceError("Paradox file " + name_ + " ends before byte " +
                          std::to_string(offset + n) + " (it has " + std::to_string(size_) + ")");
    }
}

namespace {

// Bytes read at once when the reads go forward through the file.
constexpr std::size_t kWindowBytes = 256 * 1024;

}  // namespace

// A table's blocks are read one by one, each block's head on every open: reads that go
// forward are served from a window of the file read at once; any other is read alone.
void PxFile::ReadAt(std::uint64_t offset, std::size_t n, unsigned char* out) {
    CheckRange(offset, n);
    const bool in_window = offset >= window_at_ && offset - window_at_ <= window_.size() &&
                           n <= window_.size() - (offset - window_at_);
    const bool forward =
        last_read_ != UINT64_MAX && offset > last_read_ && offset - last_read_ <= kWindowBytes / 4;
    last_read_ = offset;
    if (!in_window && forward && n <= kWindowBytes) {
        window_.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - offset)));
        window_at_ = offset;
        ReadFromFile(offset, window_.size(), window_.data());
    } else if (!in_window) {
        ReadFromFile(offset, n, out);
        return;
    }
    if (n > 0) std::memcpy(out, window_.data() + (offset - window_at_), n);
}

void PxFile::ReadFromFile(std::uint64_t offset, std::size_t n, unsigned char* out) {
    const int fd = ::fileno(file_.get());
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            throw SourceError("Cannot read " + name_ + " at byte " + std::to_string(offset + done));
        done += static_cast<std::size_t>(got);
    }
}

std::string PxFile::ReadAt(std::uint64_t offset, std::size_t n) {
    CheckRange(offset, n);
    std::string out(n, '\0');
    ReadAt(offset, n, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

std::string UpperExtension(const fs::path& p) {
    return text::UpperLatin(p.extension().string());
}

std::vector<fs::path> CompanionFiles(const fs::path& table) {
    std::vector<fs::path> out;
    fs::path dir = table.parent_path();
    if (dir.empty()) dir = ".";
    std::string stem = table.stem().string();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return out;
    // A directory of many tables is still listed once per table; the bound guards against a
    // file system that never ends its listing.
    const std::string table_file = table.filename().string();
    for (std::size_t seen = 0; it != fs::directory_iterator() && seen < 1000000; ++seen) {
        const fs::path& p = it->path();
        // Most files of a large directory are other tables': their names are told apart on
        // the text before any path is taken apart.
        const std::string& full = p.native();
        const std::size_t slash = full.rfind('/');
        const std::string_view file_name =
            std::string_view(full).substr(slash == std::string::npos ? 0 : slash + 1);
        const bool may_match =
            file_name.size() >= stem.size() &&
            text::EqualIgnoringLatinCase(file_name.substr(0, stem.size()), stem) &&
            file_name != table_file;
        if (may_match && text::EqualIgnoringLatinCase(p.stem().string(), stem)) {
            out.push_back(p);
        }
        it.increment(ec);
        if (ec) break;
    }
    std::sort(out.begin(), out.end());
    return out;
}

fs::path FindCompanion(const std::vector<fs::path>& companions, std::string_view extension) {
    for (const fs::path& p : companions) {
        if (UpperExtension(p) == extension) return p;
    }
    return {};
}

}  // namespace dorvask::source::paradox
