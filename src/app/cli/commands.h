#pragma once
// The subcommands of dorvask-cli. Each takes the words after its name and returns the exit
// status: 0 done, 1 done with failed rows (migrate), 2 error (message on stderr).

#include <string>
#include <vector>

namespace dorvask::cli {

using Words = std::vector<std::string>;

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Words& words);
};

// Source inspection.
int RunTables(const Words& words);
int RunDescribe(const Words& words);
int RunDump(const Words& words);

// Destination.
int RunCheck(const Words& words);
int RunCreate(const Words& words);

// The whole migration, and its proof.
int RunMigrate(const Words& words);
int RunVerify(const Words& words);

}  // namespace dorvask::cli
