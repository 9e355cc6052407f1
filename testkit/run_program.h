#pragma once
// Runs one of the programs as a user would, for tests of the command line.

#include <filesystem>

#include <string>
#include <vector>
#include "testkit/fixtures.h"

namespace dorvask::testkit {

// Runs args[0] (a path) with the other words as its arguments in the directory `cwd` (empty:
// the current one, which for a test is the build's: give a migration its temporary folder, or
// its error files land there); its standard output goes to `out`, standard error is dropped.
// Returns the exit status, -1 when it did not exit.
int RunProgram(const std::vector<std::string>& args, std::string& out,
               const std::filesystem::path& cwd = {});

struct ProgramResult {
    int status = -1;  // the exit status; -1 when the program did not exit normally
    std::string out, err;
};

// Runs args[0] in the directory `cwd` (empty: the current one), with its standard output and
// standard error kept apart.
ProgramResult RunIn(const std::filesystem::path& cwd, const std::vector<std::string>& args);

// A program started as RunIn starts it, left running while the test looks on and signals it.
class RunningProgram {
  public:
    // With `without_file_rights` the program is subject to file permissions even when the
    // tests run as root: it runs without the rights that pass over them (and with a lock
    // folder of its own for the embedded database engine, whose shared one such a program
    // could not open).
    RunningProgram(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                   bool without_file_rights = false);
    // Kills and waits for a program still running.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void Signal(int number) const;
    // What it wrote to standard error so far.
    std::string Err() const;
    // Waits for its end.
    ProgramResult Wait();

  private:
    TempDir files_{"dorvask-run"};
    int pid_ = -1;
};

}  // namespace dorvask::testkit
