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
// A file the programs ship, such as the help book or the settings: beside the program (a
// build tree), else in ../share/dorvask/ (an installed layout). When neither has it, the
// path beside the program, so a message names where it was looked for first.
std::string SharedFile(const std::string& program_dir, const std::string& name);
// "LABEL PATH" of a shipped file of this program, with "(missing)" when it is not there,
// so --version shows which help book and settings file a program would use.
std::string ShippedFileLine(const std::string& label, const std::string& name);
// The environment for a program in that directory.
WizardEnvironment EnvironmentFor(const std::string& program_dir);
// The environment of this process.
WizardEnvironment DetectEnvironment();

}  // namespace dorvask
