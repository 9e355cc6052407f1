#include "source/aliases.h"

#include <algorithm>
#include <cstdlib>

#include "descfile/ini_file.h"
#include "model/text.h"
#include "source/engine.h"

namespace dorvask::source {

std::filesystem::path Aliases::LocateFile() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    if (const char* env = std::getenv("DORVASK_ALIASES"); env && *env) candidates.emplace_back(env);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        candidates.push_back(fs::path(xdg) / "dorvask" / "aliases.ini");
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        candidates.push_back(fs::path(home) / ".config" / "dorvask" / "aliases.ini");
    }
    candidates.emplace_back("/etc/dorvask/aliases.ini");
    for (const fs::path& p : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return {};
}

std::vector<std::string> Aliases::Names() const {
    if (file_.empty()) return {};
    IniFile ini(file_);
    std::vector<std::string> names;
    for (std::string& s : ini.Sections()) {
        if (!ini.ReadString(s, "PATH", "").empty()) names.push_back(std::move(s));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return text::UpperLatin(a) < text::UpperLatin(b);
    });
    return names;
}

std::filesystem::path Aliases::Resolve(std::string_view name) const {
    std::string path;
    if (!file_.empty()) path = IniFile(file_).ReadString(name, "PATH", "");
    if (path.empty()) {
        std::string where = file_.empty() ? std::string("no aliases file was found")
                                          : "it is not in " + file_.string();
        throw SourceError("Unknown alias \"" + std::string(name) + "\": " + where);
    }
    return std::filesystem::path(path);
}

}  // namespace dorvask::source
