/*
 * Tells whether two destination names reach the same database, reads the typed dialect, and finds
 * the default administrator password. Names are first sorted into server names and local files,
 * and each kind is then compared by its own rules. The password lookup runs in two stages: one
 * function gathers the candidate places without opening a file, the other walks them in order and
 * stops at the first that has the key. Nothing is cached, so each lookup reads the environment and
 * the files anew.
 */
#include "dest/settings.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "descfile/ini_file.h"
#include "model/text.h"

namespace dorvask::dest {

namespace {

constexpr std::string_view kSection = "Destination";
constexpr std::string_view kKey = "DefaultPassword";
constexpr const char* kFileName = "dorvask.ini";

// Follows the kernel's link to the running binary, so the working directory does not matter. When
// the link cannot be read the path is empty, and the caller then leaves out both shipped files.
std::filesystem::path ProgramDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg != '\0') return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::filesystem::path(home) / ".config";
    return {};
}

}  // namespace

bool IsServerDatabase(std::string_view database) {
    const std::size_t colon = database.find(':');
    // The colon must stand at index 2 or later: "srv:/db" has it at 3 and is a server, "C:/db" has
    // it at 1 and is a file. A host name of one letter therefore reads as a drive.
    return colon != std::string_view::npos && colon > 1;
}

namespace {

std::string NormalPath(std::string_view path) {
    std::error_code ec;
    const std::filesystem::path whole =
        std::filesystem::absolute(std::filesystem::path(path), ec).lexically_normal();
    // Resolves symbolic links in the part of the path that exists, so a database file not yet
    // created can still be compared.
    std::filesystem::path p = std::filesystem::weakly_canonical(whole, ec);
    return (ec ? whole : p).string();
}

// "host/port" as host and port, the host in small letters.
std::pair<std::string, std::string> HostAndPort(std::string_view server) {
    std::string host(server), port = "3050";
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        port = host.substr(slash + 1);
        host.erase(slash);
    }
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return {host, port};
}

}  // namespace

bool SameDatabase(std::string_view a, std::string_view b) {
    const bool server = IsServerDatabase(a);
    if (server != IsServerDatabase(b)) return false;
    // An empty name matches nothing, not even another empty one.
    if (!server) return !a.empty() && !b.empty() && NormalPath(a) == NormalPath(b);
    const std::size_t ca = a.find(':'), cb = b.find(':');
    return HostAndPort(a.substr(0, ca)) == HostAndPort(b.substr(0, cb)) &&
           std::filesystem::path(a.substr(ca + 1)).lexically_normal() ==
               std::filesystem::path(b.substr(cb + 1)).lexically_normal();
}

int DialectFromText(std::string_view text) {
    std::string s = text::TrimBlanks(text);
    const char* begin = s.data();
    // from_chars takes a minus but no plus, so "+3" is read from its second character.
    if (!s.empty() && s[0] == '+') ++begin;
    int value = 0;
    auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return 1;
    return value;
}

PasswordSources DefaultPasswordSources() {
    PasswordSources sources;
    if (const char* env = std::getenv("DORVASK_DEFAULT_PASSWORD")) sources.environment = env;
    std::filesystem::path user_dir = UserConfigDir();
    if (!user_dir.empty()) sources.files.push_back(user_dir / "dorvask" / kFileName);
    std::filesystem::path program_dir = ProgramDir();
    if (!program_dir.empty()) {
        sources.files.push_back(program_dir / kFileName);
        // For a program in /usr/bin this gives /usr/share/dorvask/dorvask.ini.
        sources.files.push_back(program_dir.parent_path() / "share" / "dorvask" / kFileName);
    }
    return sources;
}

std::string DefaultAdminPassword(const PasswordSources& sources) {
    if (sources.environment) return *sources.environment;
    // A value no file has: a key set to an empty password still counts as found.
    const std::string kMissing(1, '\0');
    for (const std::filesystem::path& file : sources.files) {
        std::string value = IniFile(file).ReadString(kSection, kKey, kMissing);
        if (value != kMissing) return value;
    }
    return {};
}

std::string DefaultAdminPassword() {
    return DefaultAdminPassword(DefaultPasswordSources());
}

}  // namespace dorvask::dest
