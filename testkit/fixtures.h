#pragma once
// Where the shared real-world fixture tables are, and temporary folders for tests.

#include <filesystem>
#include <string>

namespace dorvask::testkit {

// The shared fixture folder (../shared/fixtures beside the checkout), or an empty path when
// it is absent. Tests that need it skip with a message.
std::filesystem::path FixturesDir();

// A fresh empty directory under the system's temporary folder, removed on destruction.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "dorvask");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// Writes bytes to a file, replacing it.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace dorvask::testkit

// In a GoogleTest body: skips the test when the shared fixtures are absent.
#define DORVASK_REQUIRE_FIXTURES()                                                     \
    do {                                                                               \
        if (::dorvask::testkit::FixturesDir().empty())                                 \
            GTEST_SKIP() << "shared fixtures not found beside the checkout (expected " \
                         << DORVASK_FIXTURES_DIR << ")";                               \
    } while (0)
