#pragma once
// Bounded access to the files of a table. Every read is checked against the file's size, and
// every failure is a SourceError that names the file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dorvask::source {

class BinaryFile {
  public:
    // Opens the file for reading; raises SourceError naming it when that fails.
    explicit BinaryFile(std::filesystem::path path);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::uint64_t Size() const { return size_; }

    // Exactly `length` bytes at `offset`; raises SourceError ("... is truncated: <what>") when
    // the file ends first.
    std::string Read(std::uint64_t offset, std::size_t length, std::string_view what) const;
    // Up to `length` bytes at `offset` (fewer at the end of the file).
    std::string ReadSome(std::uint64_t offset, std::size_t length) const;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The file beside `file` with the same stem and the given extension (".DBT"), matched without
// regard to the letter case of either; an empty path when there is none.
std::filesystem::path FindSibling(const std::filesystem::path& file, std::string_view extension);

// The sibling's name as a person should look for it: the stem of `file` with the extension in
// the letter case of `file`'s own extension.
std::filesystem::path ExpectedSibling(const std::filesystem::path& file,
                                      std::string_view extension);

}  // namespace dorvask::source
