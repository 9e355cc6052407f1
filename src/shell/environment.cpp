/*
 * Finds the program's directory, the place for its default files and the files shipped with it.
 * DetectEnvironment() goes from ProgramDirectory() through EnvironmentFor(), which tries a write
 * and falls back to the user's data directory. Directories are returned as strings ending in '/',
 * so callers can append a file name directly.
 */
#include "shell/environment.h"

#include <unistd.h>

#include <cstdlib>

namespace dorvask {

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(const fs::path& dir) {
    std::string s = dir.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

std::string ProgramDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return WithSeparator(fs::current_path(ec));
    return WithSeparator(exe.parent_path());
}

std::string UserDataDirectory() {
    fs::path base;
    // A variable set to an empty string counts as unset; with neither set, the temporary directory
    // is the base.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::temp_directory_path();
    }
    fs::path dir = base / "dorvask";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return WithSeparator(dir);
}

bool IsWritableDirectory(const std::string& dir) {
    std::string probe = dir;
    if (probe.empty() || probe.back() != '/') probe += '/';
    probe += ".dorvask-write-test-XXXXXX";
    // mkstemp writes the real name over the X's in probe, so the unlink below removes the file
    // just made and no existing file is touched.
    int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string SharedFile(const std::string& program_dir, const std::string& name) {
    fs::path dir = fs::path(program_dir);
    // Without this, "/opt/app/bin/" would give "/opt/app/bin" as its parent, and the share folder
    // would be sought inside bin instead of in /opt/app.
    if (!dir.has_filename()) dir = dir.parent_path();  // "bin/" names the folder "bin"
    const fs::path beside = dir / name;
    const fs::path shared = dir.parent_path() / "share" / "dorvask" / name;
    std::error_code ec;
    if (!fs::exists(beside, ec) && fs::exists(shared, ec)) return shared.string();
    return beside.string();
}

std::string ShippedFileLine(const std::string& label, const std::string& name) {
    const std::string path = SharedFile(ProgramDirectory(), name);
    std::error_code ec;
    return label + " " + path + (fs::exists(path, ec) ? "" : " (missing)");
}

WizardEnvironment EnvironmentFor(const std::string& program_dir) {
    WizardEnvironment env;
    env.program_dir = WithSeparator(program_dir);
    env.defaults_dir = IsWritableDirectory(env.program_dir) ? env.program_dir : UserDataDirectory();
    return env;
}

WizardEnvironment DetectEnvironment() {
    return EnvironmentFor(ProgramDirectory());
}

}  // namespace dorvask
