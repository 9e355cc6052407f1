#pragma once
// Runs one of the programs as a user would, for tests of the command line.

#include <filesystem>
#include <string>
#include <vector>

namespace dorvask::testkit {

// Runs args[0] (a path) with the other words as its arguments; its standard output goes to
// `out`, standard error is dropped. Returns the exit status, -1 when it did not exit.
int RunProgram(const std::vector<std::string>& args, std::string& out);

struct ProgramResult {
    int status = -1;  // the exit status; -1 when the program did not exit normally
    std::string out, err;
};

// Runs args[0] in the directory `cwd` (empty: the current one), with its standard output and
// standard error kept apart.
ProgramResult RunIn(const std::filesystem::path& cwd, const std::vector<std::string>& args);

}  // namespace dorvask::testkit
