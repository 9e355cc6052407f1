#pragma once
// An INI file with the rules of the Windows profile functions: section and key names
// matched without regard to letter case, a written key replaced where it stands or appended
// at the end of its section, a missing section appended at the end of the file, nothing
// deleted, values read with at most 1023 characters and outer matching quotes removed.
// Every operation opens the file by name and releases it before returning. Texts are bytes
// (cp1251 for the description file); lines are written with CR LF and read with CR LF or LF.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dorvask {

class IniWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be an INI file at all: no regular file, a line or a size no INI file
// comes near, a NUL byte. The message names the file and what is wrong.
class IniReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class IniFile {
  public:
    explicit IniFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }

    // The value of the key, or `fallback` when the file, section or key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // The value of the key; nothing when the file, section or key is missing.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    // Section names in file order.
    std::vector<std::string> Sections() const;
    // Raises IniWriteError "Unable to write to <file>" when the file cannot be written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    static constexpr std::size_t kMaxValue = 1023;

  private:
    std::filesystem::path path_;
};

// An INI file read once, for readers of many keys: every key answers in constant time with
// what IniFile::Read gives for it (the first line of that key in a section of that name).
class IniSnapshot {
  public:
    // Reads the file; a missing file reads as empty.
    explicit IniSnapshot(const std::filesystem::path& path);

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;

  private:
    std::unordered_map<std::string, std::string> values_;  // folded "section\nkey" -> value
};

// A whole INI file held in memory: writes follow the rules of IniFile::WriteString, each in
// time independent of the file's size, and Save writes the file once, beside it and renamed,
// so a save of thousands of keys costs one write and a failed save leaves the old file whole.
class IniDocument {
  public:
    // Reads the file; a missing file starts empty.
    explicit IniDocument(std::filesystem::path path);

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Raises IniWriteError "Unable to write to <file>" when the file cannot be written.
    void Save() const;

  private:
    struct Section {
        std::vector<std::string> lines;  // the "[name]" line first, except before any section
        std::unordered_map<std::string, std::size_t> keys;  // folded key -> its first line
    };
    void Index(const std::vector<std::string>& lines);
    std::string Text() const;

    std::filesystem::path path_;
    bool exists_ = false;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> first_section_;  // folded name -> section
};

// Case-insensitive equality for INI names: Latin letters and the cp1251 Cyrillic letters.
bool IniNamesEqual(std::string_view a, std::string_view b);
// The one form of all the names IniNamesEqual takes as equal.
std::string FoldIniName(std::string_view name);

}  // namespace dorvask
