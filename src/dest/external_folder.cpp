#include "dest/external_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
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

constexpr std::string_view kFolderPrefix = "dorvask-load-";

// The process number a folder's name carries ("dorvask-load-PID-XXXXXX"); 0 when none.
pid_t OwnerOf(const std::string& name) {
    if (name.rfind(kFolderPrefix, 0) != 0) return 0;
    const char* digits = name.data() + kFolderPrefix.size();
    const char* end = name.data() + name.size();
    pid_t pid = 0;
    const auto [after, error] = std::from_chars(digits, end, pid);
    if (error != std::errc() || after == digits || after == end || *after != '-' || pid <= 0)
        return 0;
    return pid;
}

class Folder {
  public:
    Folder() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) return;
        RemoveLeftLoadFolders(base);
        std::string pattern =
            (base / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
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

void RemoveLeftLoadFolders(const std::filesystem::path& base) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(base, error), end; !error && it != end;
         it.increment(error)) {
        const pid_t pid = OwnerOf(it->path().filename().string());
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(it->path(), ignored);
    }
}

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
