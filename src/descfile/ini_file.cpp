#include "descfile/ini_file.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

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

std::vector<std::string> ReadLines(const std::filesystem::path& path, bool& exists) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!in) return lines;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string data = buffer.str();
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

}  // namespace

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
        std::string_view value = TrimSpaces(std::string_view(line).substr(value_at));
        if (value.size() > kMaxValue) value = value.substr(0, kMaxValue);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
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
    bool exists = false;
    std::vector<std::string> lines = ReadLines(path_, exists);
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

    std::string data;
    for (const std::string& line : lines) {
        data += line;
        data += "\r\n";
    }

    // Write beside the file and rename, so a failed write never leaves half a file and the
    // keys written before stay. Only where no file can be made beside it (a directory that
    // is not writable) is the file rewritten in place.
    auto fail = [&] { throw IniWriteError("Unable to write to " + path_.string()); };
    std::filesystem::path temp = path_;
    temp += ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) {
        bool written =
            static_cast<bool>(out.write(data.data(), static_cast<std::streamsize>(data.size())));
        out.close();
        std::error_code ec;
        if (written && !out.fail()) std::filesystem::rename(temp, path_, ec);
        if (!written || out.fail() || ec) {
            std::filesystem::remove(temp, ec);
            fail();
        }
        return;
    }
    std::ofstream in_place(path_, std::ios::binary | std::ios::in | std::ios::out);
    if (!in_place && !exists) in_place.open(path_, std::ios::binary | std::ios::out);
    if (!in_place) fail();
    if (!in_place.write(data.data(), static_cast<std::streamsize>(data.size())) ||
        !in_place.flush())
        fail();
    in_place.close();
    std::error_code ec;
    std::filesystem::resize_file(path_, data.size(), ec);
    if (ec) fail();
}

}  // namespace dorvask
