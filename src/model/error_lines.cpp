#include "model/error_lines.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "model/regular_file.h"

namespace dorvask {

namespace {

// No line the copy writes comes near this; a table's first line that long is no error file.
constexpr std::size_t kLongestLine = 1 << 20;

}  // namespace

bool IsErrorFileLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    const std::size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    if (i == digits) return false;
    const std::string_view rest = line.substr(i);
    const bool marked = rest.starts_with(kInsertErrorMarker) ||
                        rest.starts_with(kEmptiedValueMarker) ||
                        rest.starts_with(kChangedValueMarker);
    return marked && line.back() == '\r';
}

ErrorFileContent ReadErrorFileContent(const std::filesystem::path& file) {
    // A FIFO or a device under the name is no error file, and is never waited on.
    const OpenedFile opened = OpenRegularFile(file);
    if (opened.fd < 0) return ErrorFileContent::Other;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{opened.fd};
    std::string line;
    bool any = false;
    char buffer[1 << 16];
    // Read in pieces so that a table of one endless line is never taken into memory whole.
    for (;;) {
        const ssize_t n = ::read(opened.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorFileContent::Other;
        if (n == 0) break;
        for (const char c : std::string_view(buffer, static_cast<std::size_t>(n))) {
            if (c != '\n') {
                if (line.size() == kLongestLine) return ErrorFileContent::Other;
                line += c;
                continue;
            }
            if (!IsErrorFileLine(line)) return ErrorFileContent::Other;
            line.clear();
            any = true;
        }
    }
    if (!line.empty()) return ErrorFileContent::Other;
    return any ? ErrorFileContent::ErrorLines : ErrorFileContent::Empty;
}

}  // namespace dorvask
