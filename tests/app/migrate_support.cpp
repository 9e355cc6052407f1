/*
 * Builds small Paradox tables in a temporary source folder, runs the command-line program on them
 * and reads back what it left behind. A test writes its tables first, then migrates, then compares
 * the printed summary and the database with what it expects. The functions that read or change a
 * database build their own connection, transaction and query on each call, so they share no state
 * with each other or with the program under test. The text helpers follow the layout of the
 * program's output and have to change with it.
 */
#include "migrate_support.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <future>

#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"

namespace dorvask::clitest {

namespace fs = std::filesystem;
namespace px = source::paradox;
using testkit::PxCell;

// The search goes on one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The name is padded to 24 characters on the right and each number to 10 on the left, as the
// summary prints them. The space at the end closes the last number, so a 2 is not found at the
// start of a longer one.
std::string Row(const char* name, int read, int inserted) {
    // Holds a name of up to 72 characters with numbers of up to 10 digits: 72 + 1 + 10 + 1 + 10 +
    // 1 is 95, and the closing zero makes 96. snprintf cuts a longer line.
    char line[96];
    std::snprintf(line, sizeof line, "%-24s %10d %10d ", name, read, inserted);
    return line;
}

// Empty lines are kept, but text after the last line break is dropped: "a\nb" gives just "a".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

void MigrateRun::Table(int rows, bool duplicate) {
    testkit::PxTableSpec spec;
    spec.fields = {{"ID", px::kLong}, {"NAME", px::kAlpha, 20}};
    spec.key_fields = 1;
    std::vector<std::vector<PxCell>> cells;
    for (int i = 1; i <= rows; ++i) {
        // With 3 rows and `duplicate` the keys are 1, 2, 1. With a single row the flag changes
        // nothing, as that row has the key 1 anyway.
        cells.push_back({PxCell::Int(duplicate && i == rows ? 1 : i),
                         PxCell::Text("name " + std::to_string(i))});
    }
    testkit::WriteParadoxTable(src / "T.DB", spec, cells);
    // A secondary index on NAME: the destination gets an index only for reading.
    testkit::WriteParadoxIndex(src / "T.X02", spec, {{2}, false, "", 0});
}

void MigrateRun::MemoTable(int rows) {
    testkit::PxTableSpec spec;
    // The 10 is the part of a memo that stays in the record; 300 characters exceed it, so the text
    // goes to the memo file.
    spec.fields = {{"ID", px::kLong}, {"NOTE", px::kMemo, 10}};
    spec.key_fields = 1;
    std::vector<std::vector<PxCell>> cells;
    // Row 1 is all "a", row 2 all "b", so a memo that lands in the wrong row shows. Past 26 rows
    // the characters leave the alphabet.
    for (int i = 1; i <= rows; ++i)
        cells.push_back(
            {PxCell::Int(i), PxCell::Text(std::string(300, static_cast<char>('a' + i - 1)))});
    testkit::WriteParadoxTable(src / "M.DB", spec, cells);
}

testkit::ProgramResult MigrateRun::Migrate(std::vector<std::string> extra, bool create) {
    std::vector<std::string> args = {kCli,         "migrate",    "--source",
                                     src.string(), "--database", (dir / "d.fdb").string()};
    if (create) args.emplace_back("--create");
    // The extra options come last, after --create.
    args.insert(args.end(), extra.begin(), extra.end());
    return testkit::RunIn(dir.path(), args);
}

DestinationState ReadDestination(const fs::path& database) {
    dest::Database db;
    dest::Transaction tr(db);
    dest::Query q(db, tr);
    db.DBName = database.string();
    db.DBParams = {"user_name=SYSDBA"};
    db.Open();
    tr.Start();
    DestinationState state;
    q.SetText("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    q.Execute();
    state.forced_writes = q.FieldAsInteger(0) != 0;
    // Firebird pads system names with blanks, so without TRIM the map's keys would not equal the
    // plain index names. Null in RDB$INDEX_INACTIVE means active, which COALESCE turns into 0.
    q.SetText(
        "SELECT TRIM(RDB$INDEX_NAME), COALESCE(RDB$INDEX_INACTIVE, 0) FROM RDB$INDICES "
        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    for (q.Execute(); !q.Eof(); q.Next())
        state.index_active[q.FieldAsText(0)] = q.FieldAsInteger(1) == 0;
    tr.Commit();
    return state;
}

std::vector<std::string> SelectColumn(const std::string& database, const std::string& select,
                                      const std::string& password) {
    // The declaration order matters: the query is destroyed first, then its transaction, then the
    // database both of them use.
    dest::Database db;
    dest::Transaction tr(db);
    dest::Query q(db, tr);
    db.DBName = database;
    db.DBParams = {"user_name=SYSDBA"};
    if (!password.empty()) db.DBParams.push_back("password=" + password);
    db.Open();
    tr.Start();
    std::vector<std::string> values;
    q.SetText(select);
    for (q.Execute(); !q.Eof(); q.Next())
        values.push_back(q.FieldAsText(0));
    tr.Commit();
    return values;
}

testkit::ProgramResult WaitAtMost(testkit::RunningProgram& program, std::chrono::seconds limit) {
    // The thread holds a reference to `program`, which stays valid because both ways out call
    // get() and so wait for the thread.
    auto result = std::async(std::launch::async, [&program] { return program.Wait(); });
    if (result.wait_for(limit) == std::future_status::ready) return result.get();
    // Ends the process so that the blocked Wait can return; without it, get() below would block
    // for as long as the program runs.
    program.Signal(SIGKILL);
    testkit::ProgramResult killed = result.get();
    killed.status = -1;
    killed.err += "\n(still running after " + std::to_string(limit.count()) + " seconds: killed)\n";
    return killed;
}

void Execute(const std::string& database, const std::string& statement) {
    dest::Database db;
    dest::Transaction tr(db);
    dest::Query q(db, tr);
    db.DBName = database;
    db.DBParams = {"user_name=SYSDBA"};
    db.Open();
    tr.Start();
    q.SetText(statement);
    q.Execute();
    tr.Commit();
}

std::int64_t RowCount(const std::string& database, const std::string& table,
                      const std::string& password) {
    // The table name goes into the statement as it stands, so a name that needs quotes must come
    // with them. at(0) throws if no row came back.
    return std::stoll(SelectColumn(database, "SELECT COUNT(*) FROM " + table, password).at(0));
}

namespace {
// An unset variable gives an empty text, as a std::string cannot be built from a null pointer.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}
}  // namespace

std::string TestServer() {
    return Env("DORVASK_TEST_SERVER");
}

std::string TestServerPassword() {
    return Env("DORVASK_TEST_SERVER_PASSWORD");
}

}  // namespace dorvask::clitest
