#include "model/error_lines.h"

#include <fstream>
#include <string>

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
    const bool marked =
        rest.starts_with(kInsertErrorMarker) || rest.starts_with(kEmptiedValueMarker);
    return marked && line.back() == '\r';
}

ErrorFileContent ReadErrorFileContent(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return ErrorFileContent::Other;
    std::string line;
    bool any = false;
    // Read by hand so that a table of one endless line is never taken into memory whole.
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c != '\n') {
            if (line.size() == kLongestLine) return ErrorFileContent::Other;
            line += static_cast<char>(c);
            continue;
        }
        if (!IsErrorFileLine(line)) return ErrorFileContent::Other;
        line.clear();
        any = true;
    }
    if (!in.eof() || !line.empty()) return ErrorFileContent::Other;
    return any ? ErrorFileContent::ErrorLines : ErrorFileContent::Empty;
}

}  // namespace dorvask
