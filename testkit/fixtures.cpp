/*
 * Locates the shared fixture folder, makes and removes temporary directories, and carries whole
 * files between memory and disk as raw bytes, with no newline translation in either direction.
 */
#include "testkit/fixtures.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dorvask::testkit {

namespace fs = std::filesystem;

fs::path FixturesDir() {
    std::error_code ec;
    fs::path p(DORVASK_FIXTURES_DIR);
    if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec);
    return {};
}

TempDir::TempDir(const std::string& prefix) {
    std::string templ = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the six X characters in place, so templ must be a writable copy and holds
    // the real path only afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace dorvask::testkit
