#include "descfile/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "model/regular_file.h"

namespace dorvask {

namespace {

unsigned char FoldCase(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0) return static_cast<unsigned char>(c - 32);  // cp1251 а..я
    if (c == 0xB8) return 0xA8;                                // ё
    return c;
}

std::string_view TrimSpaces(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Fold(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return out;
}

// The lines of a file's bytes: split at LF, one CR before it dropped.
std::vector<std::string> SplitLines(const std::string& data) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t eol = data.find('\n', start);
        std::size_t end = eol == std::string::npos ? data.size() : eol;
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (eol == std::string::npos) break;
        start = eol + 1;
    }
    return lines;
}

// No file the program writes comes near these: a longer line, a larger file or a NUL byte
// means the file is something else (a table, a picture, a damaged copy), and is said so
// before any work is spent on it.
constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::uint64_t kLargestFile = 256ull * 1024 * 1024;

[[noreturn]] void NoIniFile(const std::filesystem::path& path, const std::string& why) {
    throw IniReadError("The file " + path.string() + " cannot be read as an INI file: " + why);
}

void CheckText(const std::filesystem::path& path, std::string_view data) {
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n') {
            ++line;
            line_start = i + 1;
        } else if (data[i] == '\0') {
            NoIniFile(path, "line " + std::to_string(line) + " holds a NUL byte");
        } else if (i - line_start >= kLongestLine) {
            NoIniFile(path, "line " + std::to_string(line) + " is longer than " +
                                std::to_string(kLongestLine) + " bytes");
        }
    }
}

std::vector<std::string> ReadLines(const std::filesystem::path& path, bool& exists) {
    exists = false;
    const OpenedFile opened = OpenRegularFile(path);
    // A missing file reads as empty, as does one that cannot be opened (the platform's
    // rule); one that is no file at all is an error, never a read that waits.
    if (opened.fd < 0) {
        if (opened.missing || opened.error.rfind("Cannot open ", 0) == 0) return {};
        throw IniReadError(opened.error);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{opened.fd};
    exists = true;
    struct stat st {};
    if (::fstat(opened.fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kLargestFile) {
        NoIniFile(path, "it holds " + std::to_string(st.st_size) + " bytes, more than " +
                            std::to_string(kLargestFile));
    }
    std::string data;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(opened.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > kLargestFile) NoIniFile(path, "it grows while it is read");
    }
    CheckText(path, data);
    return SplitLines(data);
}

void AppendLine(std::string& data, std::string_view line) {
    data += line;
    data += "\r\n";
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = TrimSpaces(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return TrimSpaces(line.substr(1, close - 1));
}

// The key of a "key=value" line, and where its value starts.
std::optional<std::string_view> KeyOf(std::string_view line, std::size_t* value_at = nullptr) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    if (value_at) *value_at = eq + 1;
    std::string_view key = TrimSpaces(line.substr(0, eq));
    if (!key.empty() && (key.front() == ';' || key.front() == '[')) return std::nullopt;
    return key;
}

// Section names, keys and values are texts of the platform's kind, which end at their first NUL
// byte; what follows it would make a file no reader takes.
std::string_view TextUpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// Writes a key into a file's lines: replaced where it stands in the first section of that
// name, else appended after the section's last non-blank line, else in a new section at the end.
void ApplyWrite(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                std::string_view value) {
    std::string entry = std::string(key) + "=" + std::string(value);

    // Find the section, the key inside it, and the line after its last key.
    std::optional<std::size_t> section_line, key_line, insert_at;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionOf(lines[i])) {
            if (section_line && !insert_at) insert_at = i;
            if (!section_line && IniNamesEqual(*name, section)) section_line = i;
            continue;
        }
        if (!section_line || insert_at) continue;
        if (auto k = KeyOf(lines[i]); k && IniNamesEqual(*k, key)) {
            key_line = i;
            break;
        }
    }
    if (key_line) {
        lines[*key_line] = entry;
    } else if (section_line) {
        std::size_t at = insert_at.value_or(lines.size());
        // Blank lines that close the section stay after the new key.
        while (at > *section_line + 1 && TrimSpaces(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    }
}

void WriteWhole(const std::filesystem::path& path, const std::string& data, bool exists) {
    // Write beside the file and rename, so a failed write never leaves half a file and the
    // file as it was stays. Only where no file can be made beside it (a directory that
    // is not writable) is the file rewritten in place.
    auto fail = [&] { throw IniWriteError("Unable to write to " + path.string()); };
    std::filesystem::path temp = path;
    temp += ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) {
        bool written =
            static_cast<bool>(out.write(data.data(), static_cast<std::streamsize>(data.size())));
        out.close();
        std::error_code ec;
        if (written && !out.fail()) std::filesystem::rename(temp, path, ec);
        if (!written || out.fail() || ec) {
            std::filesystem::remove(temp, ec);
            fail();
        }
        return;
    }
    std::ofstream in_place(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!in_place && !exists) in_place.open(path, std::ios::binary | std::ios::out);
    if (!in_place) fail();
    if (!in_place.write(data.data(), static_cast<std::streamsize>(data.size())) ||
        !in_place.flush())
        fail();
    in_place.close();
    std::error_code ec;
    std::filesystem::resize_file(path, data.size(), ec);
    if (ec) fail();
}

}  // namespace

std::string FoldIniName(std::string_view name) {
    return Fold(name);
}

bool IniNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) !=
            FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    std::optional<std::string> value = Read(section, key);
    return value ? *value : std::string(fallback);
}

namespace {

// The value a reader gets from a key line: blanks around it dropped, cut to the longest value
// read, one pair of matching outer quotes removed.
std::string ValueRead(std::string_view line, std::size_t value_at) {
    std::string_view value = TrimSpaces(line.substr(value_at));
    if (value.size() > IniFile::kMaxValue) value = value.substr(0, IniFile::kMaxValue);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::string SnapshotKey(std::string_view section, std::string_view key) {
    return Fold(section) + '\n' + Fold(key);
}

}  // namespace

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
    bool exists = false;
    std::vector<std::string> lines = ReadLines(path_, exists);
    bool in_section = false;
    for (const std::string& line : lines) {
        if (auto name = SectionOf(line)) {
            in_section = IniNamesEqual(*name, section);
            continue;
        }
        if (!in_section) continue;
        std::size_t value_at = 0;
        auto k = KeyOf(line, &value_at);
        if (!k || !IniNamesEqual(*k, key)) continue;
        return ValueRead(line, value_at);
    }
    return std::nullopt;
}

IniSnapshot::IniSnapshot(const std::filesystem::path& path) {
    bool exists = false;
    std::optional<std::string> section;
    for (const std::string& line : ReadLines(path, exists)) {
        if (auto name = SectionOf(line)) {
            section = std::string(*name);
            continue;
        }
        std::size_t value_at = 0;
        auto k = KeyOf(line, &value_at);
        // The first line of a key wins, as a reader going down the file stops there.
        if (section && k) values_.emplace(SnapshotKey(*section, *k), ValueRead(line, value_at));
    }
}

std::optional<std::string> IniSnapshot::Read(std::string_view section, std::string_view key) const {
    auto found = values_.find(SnapshotKey(section, key));
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::string IniSnapshot::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    std::optional<std::string> value = Read(section, key);
    return value ? *value : std::string(fallback);
}

std::vector<std::string> IniFile::Sections() const {
    bool exists = false;
    std::vector<std::string> out;
    for (const std::string& line : ReadLines(path_, exists)) {
        if (auto name = SectionOf(line)) out.emplace_back(*name);
    }
    return out;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = TextUpToNul(section);
    key = TextUpToNul(key);
    value = TextUpToNul(value);
    bool exists = false;
    std::vector<std::string> lines = ReadLines(path_, exists);
    ApplyWrite(lines, section, key, value);
    std::string data;
    for (const std::string& line : lines)
        AppendLine(data, line);
    WriteWhole(path_, data, exists);
}

IniDocument::IniDocument(std::filesystem::path path) : path_(std::move(path)) {
    Index(ReadLines(path_, exists_));
}

void IniDocument::Index(const std::vector<std::string>& lines) {
    sections_.assign(1, Section{});  // the lines before the first section
    first_section_.clear();
    for (const std::string& line : lines) {
        if (auto name = SectionOf(line)) {
            first_section_.emplace(Fold(*name), sections_.size());
            sections_.emplace_back().lines.push_back(line);
            continue;
        }
        Section& s = sections_.back();
        if (auto k = KeyOf(line); k && sections_.size() > 1)
            s.keys.emplace(Fold(*k), s.lines.size());
        s.lines.push_back(line);
    }
}

std::string IniDocument::Text() const {
    std::string data;
    for (const Section& s : sections_) {
        for (const std::string& line : s.lines)
            AppendLine(data, line);
    }
    return data;
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    section = TextUpToNul(section);
    key = TextUpToNul(key);
    value = TextUpToNul(value);
    std::string entry = std::string(key) + "=" + std::string(value);
    std::string header = "[" + std::string(section) + "]";
    // The quick way holds where the written lines read back as one key line of this key and,
    // for a new section, one header of this name. Anything else (a line break in a value, a
    // key that reads back as another) goes the file's own way: the lines rewritten and read
    // back whole.
    auto entry_key = KeyOf(entry);
    auto header_name = SectionOf(header);
    const bool plain = entry.find('\n') == std::string::npos && entry.back() != '\r' &&
                       header.find('\n') == std::string::npos && !SectionOf(entry) && entry_key &&
                       IniNamesEqual(*entry_key, key) && header_name &&
                       IniNamesEqual(*header_name, section);
    if (!plain) {
        std::vector<std::string> lines = SplitLines(Text());
        ApplyWrite(lines, section, key, value);
        std::string data;
        for (const std::string& line : lines)
            AppendLine(data, line);
        Index(SplitLines(data));
        return;
    }
    const std::string folded_key = Fold(key);
    auto found = first_section_.find(Fold(section));
    if (found == first_section_.end()) {
        first_section_.emplace(Fold(section), sections_.size());
        Section& s = sections_.emplace_back();
        s.lines = {std::move(header), std::move(entry)};
        s.keys.emplace(folded_key, 1);
        return;
    }
    Section& s = sections_[found->second];
    if (auto k = s.keys.find(folded_key); k != s.keys.end()) {
        s.lines[k->second] = std::move(entry);
        return;
    }
    // Blank lines that close the section stay after the new key.
    std::size_t at = s.lines.size();
    while (at > 1 && TrimSpaces(s.lines[at - 1]).empty())
        --at;
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    s.keys.emplace(folded_key, at);
}

void IniDocument::Save() const {
    WriteWhole(path_, Text(), exists_);
}

}  // namespace dorvask
