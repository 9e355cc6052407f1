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

WizardEnvironment DetectEnvironment() {
    WizardEnvironment env;
    env.program_dir = ProgramDirectory();
    env.defaults_dir =
        access(env.program_dir.c_str(), W_OK) == 0 ? env.program_dir : UserDataDirectory();
    return env;
}

}  // namespace dorvask
