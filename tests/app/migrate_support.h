#pragma once
// What the tests of dorvask-cli migrate share: the program, a source folder with a working
// directory beside it, the summary's lines and the destination's state.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/fixtures.h"
#include "testkit/run_program.h"

namespace dorvask::clitest {

inline const std::string kCli = DORVASK_BINARY_DIR "/src/app/dorvask-cli";

std::size_t Count(const std::string& text, const std::string& part);
// The start of a table's line in the summary: name, records read, records inserted.
std::string Row(const char* name, int read, int inserted);
std::vector<std::string> Lines(const std::string& text);

// A source folder and a working directory in one temporary folder.
struct MigrateRun {
    testkit::TempDir dir{"dorvask-migrate"};
    std::filesystem::path src = dir / "src";
    MigrateRun() { std::filesystem::create_directories(src); }

    // T.DB: ID (key) and NAME with a secondary index on NAME; `duplicate` repeats the key of
    // row 1 in the last row.
    void Table(int rows, bool duplicate = false);
    // M.DB: ID (key) and a memo NOTE of 300 characters that lives in M.MB; `rows` of them.
    void MemoTable(int rows);
    // dorvask-cli migrate of the source into d.fdb in the run's folder, with `extra` options.
    testkit::ProgramResult Migrate(std::vector<std::string> extra, bool create = true);
};

// Waits for the program's end, but no longer than `limit`: one still running then is killed,
// and its result has the status -1 and says so in `err`.
testkit::ProgramResult WaitAtMost(testkit::RunningProgram& program, std::chrono::seconds limit);

// Runs one statement on the database over a connection of the test's own, and commits.
void Execute(const std::string& database, const std::string& statement);

// The destination's forced writes and whether each of its own indexes is active.
struct DestinationState {
    bool forced_writes = false;
    std::map<std::string, bool> index_active;
};
DestinationState ReadDestination(const std::filesystem::path& database);

// The first column of a SELECT's rows, as text, over a connection of the test's own.
std::vector<std::string> SelectColumn(const std::string& database, const std::string& select,
                                      const std::string& password = "");
// The rows of a destination table, read over a connection of the test's own.
std::int64_t RowCount(const std::string& database, const std::string& table,
                      const std::string& password = "");

// The private test server ("127.0.0.1/3057") and its SYSDBA password; empty when none is
// set up (scripts/fbserver.sh).
std::string TestServer();
std::string TestServerPassword();

}  // namespace dorvask::clitest
