#pragma once
// File access for the Paradox reader: reading at offsets with every read checked, and finding
// the files that belong to a table (.MB, .Xnn, .VAL) whatever their letter case.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dorvask::source::paradox {

class PxFile {
  public:
    // Raises SourceError naming the file when it cannot be opened.
    explicit PxFile(const std::filesystem::path& path);
    std::uint64_t Size() const { return size_; }
    const std::string& Name() const { return name_; }
    // Reads exactly n bytes at offset into out; raises SourceError naming the file when the
    // file ends before.
    void ReadAt(std::uint64_t offset, std::size_t n, unsigned char* out);
    std::string ReadAt(std::uint64_t offset, std::size_t n);
    // Raises SourceError naming the file unless n bytes at offset are inside it.
    void CheckRange(std::uint64_t offset, std::size_t n) const;

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Reads n bytes at offset from the file itself.
    void ReadFromFile(std::uint64_t offset, std::size_t n, unsigned char* out);

    std::unique_ptr<std::FILE, Closer> file_;
    std::uint64_t size_ = 0;
    std::string name_;
    // The bytes around the last reads once they go forward through the file, as a table's
    // blocks mostly lie: one read of many blocks instead of one of each.
    std::vector<unsigned char> window_;
    std::uint64_t window_at_ = 0;
    std::uint64_t last_read_ = UINT64_MAX;
};

// The files beside `table` with its stem and another extension, in any letter case, sorted
// by name.
std::vector<std::filesystem::path> CompanionFiles(const std::filesystem::path& table);

// The companion with this extension (".MB"), compared ignoring Latin case; empty when none.
std::filesystem::path FindCompanion(const std::vector<std::filesystem::path>& companions,
                                    std::string_view extension);

// The extension of a path in upper-case Latin letters (".X06").
std::string UpperExtension(const std::filesystem::path& p);

}  // namespace dorvask::source::paradox
