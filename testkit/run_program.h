#pragma once
// Runs one of the programs as a user would, for tests of the command line.

#include <string>
#include <vector>

namespace dorvask::testkit {

// Runs args[0] (a path) with the other words as its arguments; its standard output goes to
// `out`, standard error is dropped. Returns the exit status, -1 when it did not exit.
int RunProgram(const std::vector<std::string>& args, std::string& out);

}  // namespace dorvask::testkit
