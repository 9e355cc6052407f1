#pragma once
// Where the wizard finds its help and keeps its default files.

#include <filesystem>
#include <string>

namespace dorvask {

struct WizardEnvironment {
    // The directory of the running program, with its trailing separator.
    std::string program_dir;
    // Where the default description, script and database files go: the program directory
    // when it is writable, otherwise the per-user data directory (same file names), so an
    // installed program can still write its description when the window closes.
    std::string defaults_dir;
};

// The directory of the running executable, with a trailing separator.
std::string ProgramDirectory();
// $XDG_DATA_HOME/dorvask/ (or ~/.local/share/dorvask/), created when missing.
std::string UserDataDirectory();
// True when a file can be made in the directory (tried, not guessed from permissions:
// the superuser passes permission checks but not a read-only file system).
bool IsWritableDirectory(const std::string& dir);
// The environment for a program in that directory.
WizardEnvironment EnvironmentFor(const std::string& program_dir);
// The environment of this process.
WizardEnvironment DetectEnvironment();

}  // namespace dorvask
