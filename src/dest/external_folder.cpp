#include "dest/external_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace dorvask::dest {

namespace {

bool SafePath(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    for (char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

class Folder {
  public:
    Folder() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) return;
        std::string pattern = (base / "dorvask-load-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        if (!SafePath(path_.string())) Remove();
    }
    ~Folder() { Remove(); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    void Remove() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }
    std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& ExternalLoadFolder() {
    static Folder folder;
    return folder.Path();
}

std::string ExternalLoadConfig() {
    const std::filesystem::path& folder = ExternalLoadFolder();
    if (folder.empty()) return {};
    return "ExternalFileAccess = Restrict " + folder.string();
}

}  // namespace dorvask::dest
