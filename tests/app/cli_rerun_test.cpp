// dorvask-cli migrate run a second time, interrupted, or beside other programs: no record is
// lost in silence and no loss is called a success.

#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <thread>

#include "app/cli/terminal_text.h"
#include "descfile/description.h"
#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "migrate_support.h"
#include "source/paradox/px_format.h"
#include "testkit/dbase_writer.h"
#include "testkit/paradox_writer.h"

namespace dorvask {
namespace {

using namespace clitest;
namespace fs = std::filesystem;
namespace px = source::paradox;
using testkit::PxCell;

// ID and NAME, `rows` of them, with ID as the key or without a key.
void WriteNames(const fs::path& file, int rows, bool keyed) {
    testkit::PxTableSpec spec;
    spec.fields = {{"ID", px::kLong}, {"NAME", px::kAlpha, 20}};
    spec.key_fields = keyed ? 1 : 0;
    std::vector<std::vector<PxCell>> cells;
    for (int i = 1; i <= rows; ++i)
        cells.push_back({PxCell::Int(i), PxCell::Text("name " + std::to_string(i))});
    testkit::WriteParadoxTable(file, spec, cells);
}

// The same ID and NAME as a dBase table.
void WriteDbfNames(const fs::path& file, int rows) {
    testkit::DbfWriter dbf({0x03, 0, 0, {{"ID", 'N', 8}, {"NAME", 'C', 20}}});
    for (int i = 1; i <= rows; ++i)
        dbf.Add({std::to_string(i), "dbf name " + std::to_string(i)});
    dbf.Write(file);
}

TEST(MigrateRerun, EveryTableKeepsTheDestinationItWasFirstCopiedInto) {
    struct File {
        const char* name;
        int rows;
    };
    struct Case {
        const char* what;
        std::vector<File> first;                   // the source of the first run
        std::vector<const char*> gone;             // removed before the second run
        std::vector<File> added;                   // added before the second run
        std::map<std::string, std::int64_t> rows;  // each destination table's rows at the end
    };
    for (const Case& c : {
             Case{"one of two tables that differ in letter case left the source",
                  {{"SALES.DB", 30}, {"sales.db", 10}},
                  {"SALES.DB"},
                  {},
                  {{"SALES", 30}, {"SALES2", 10}}},
             Case{"a table of the same name in another format joined the source",
                  {{"CUSTOMER.DBF", 5}},
                  {},
                  {{"CUSTOMER.DB", 8}},
                  {{"CUSTOMER", 5}, {"CUSTOMER2", 8}}},
         }) {
        MigrateRun run;
        auto write = [&](const File& f) {
            if (fs::path(f.name).extension() == ".DBF") {
                WriteDbfNames(run.src / f.name, f.rows);
            } else {
                WriteNames(run.src / f.name, f.rows, true);
            }
        };
        for (const File& f : c.first)
            write(f);
        testkit::ProgramResult r = run.Migrate({});
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
        for (const char* f : c.gone)
            fs::remove(run.src / f);
        for (const File& f : c.added)
            write(f);
        r = run.Migrate({}, false);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
        for (const auto& [table, rows] : c.rows)
            EXPECT_EQ(RowCount((run.dir / "d.fdb").string(), table), rows)
                << c.what << ": " << table;
    }
}

// One description file in one folder, used for two sources: the destinations it records
// belong to the source they were recorded for, and the other source's tables start from their
// own names, each into its own fresh database.
TEST(MigrateRerun, ADescriptionFileRecordedForAnotherSourceGivesFreshNames) {
    MigrateRun run;
    WriteNames(run.src / "CUSTOMER.DB", 4, true);
    ASSERT_EQ(run.Migrate({}).status, 0);
    const fs::path other = run.dir / "other";
    fs::create_directories(other);
    WriteDbfNames(other / "customer.dbf", 3);
    const std::string database = (run.dir / "e.fdb").string();
    testkit::ProgramResult r = testkit::RunIn(
        run.dir.path(),
        {kCli, "migrate", "--source", other.string(), "--database", database, "--create"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(RowCount(database, "CUSTOMER"), 3);
    EXPECT_TRUE(SelectColumn(database,
                             "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                             "RDB$RELATION_NAME = 'CUSTOMER2'")
                    .empty());
    InitTexts recorded;
    ReadInit(run.dir / "migrate.ini", recorded);
    EXPECT_EQ(recorded.DestinationsSource, "dir:" + other.string());
    ASSERT_EQ(recorded.Destinations.size(), 1u);
    EXPECT_EQ(recorded.Destinations[0].source, "customer.dbf");
    EXPECT_EQ(recorded.Destinations[0].destination, "CUSTOMER");

    // Back to the first source, whose record the file no longer holds: its own name again.
    r = run.Migrate({}, false);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(RowCount((run.dir / "d.fdb").string(), "CUSTOMER"), 4);
}

// A table of the copy's name that another program made with other columns is neither
// emptied nor copied into: the run names it and ends with status 2.
TEST(MigrateRerun, ATableWithOtherColumnsIsNotEmptied) {
    MigrateRun run;
    run.Table(3);
    ASSERT_EQ(run.Migrate({}).status, 0);
    const std::string database = (run.dir / "d.fdb").string();
    for (const char* statement : {"DROP TABLE T", "CREATE TABLE T (CODE INTEGER, TITLE VARCHAR(5))",
                                  "INSERT INTO T VALUES (7, 'a')", "INSERT INTO T VALUES (8, 'b')"})
        Execute(database, statement);
    const testkit::ProgramResult r = run.Migrate({}, false);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("T exists with other columns: no column ID; no column NAME; its rows "
                         "are untouched and no record of T.DB was copied into it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(SelectColumn(database, "SELECT LIST(CODE) FROM T"), std::vector<std::string>{"7,8"});
}

TEST(MigrateRerun, VerifyCountsATableTheRunSkippedAsNotCopied) {
    MigrateRun run;
    run.Table(3);
    testkit::DbfWriter(testkit::DbfTableSpec{}).Write(run.src / "EMPTY.DBF");
    testkit::ProgramResult r = run.Migrate({});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    r = testkit::RunIn(run.dir.path(), {kCli, "verify", "--source", run.src.string(), "--database",
                                        (run.dir / "d.fdb").string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("not copied: the database has no table EMPTY"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2 tables: 3 rows equal, 0 different, 0 missing; 1 tables not copied"),
              std::string::npos)
        << r.out;
}

// Rows enough that a fast load is still under way when the test interrupts it.
constexpr int kManyRows = 60000;

// Waits until the description file records a fast load under way, as it does before the
// load's first change.
bool AwaitFastLoad(const fs::path& ini) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (ReadFastLoad(ini)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void ExpectPutBack(const fs::path& database, const char* what) {
    const DestinationState state = ReadDestination(database);
    EXPECT_TRUE(state.forced_writes) << what;
    EXPECT_GE(state.index_active.size(), 2u) << what << ": the key and the index on NAME";
    for (const auto& [index, active] : state.index_active)
        EXPECT_TRUE(active) << what << ": " << index;
}

TEST(MigrateRerun, AnInterruptedFastLoadPutsTheDatabaseBackBeforeTheProgramEnds) {
    struct Case {
        const char* what;
        std::vector<int> signals;
        const char* told;
    };
    for (const Case& c : {
             Case{"Ctrl+C",
                  {SIGINT},
                  "interrupted by SIGINT: the copy stopped after its last commit"},
             Case{"SIGTERM, then Ctrl+C during the way out",
                  {SIGTERM, SIGINT},
                  "still putting the database back"},
         }) {
        MigrateRun run;
        run.Table(kManyRows);
        // The program's own temporary folder, where an external-file load writes its rows.
        const fs::path tmp = run.dir / "tmp";
        fs::create_directories(tmp);
        const std::string old_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", tmp.c_str(), 1);
        testkit::RunningProgram migrate(
            run.dir.path(), {kCli, "migrate", "--source", run.src.string(), "--database",
                             (run.dir / "d.fdb").string(), "--create", "--bulk"});
        if (old_tmpdir.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", old_tmpdir.c_str(), 1);
        }
        ASSERT_TRUE(AwaitFastLoad(run.dir / "migrate.ini")) << c.what << "\n" << migrate.Err();
        for (int signal : c.signals) {
            migrate.Signal(signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        testkit::ProgramResult r = migrate.Wait();
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << c.what << "\n" << r.err;
        ExpectPutBack(run.dir / "d.fdb", c.what);
        EXPECT_FALSE(ReadFastLoad(run.dir / "migrate.ini"))
            << c.what << ": nothing left to put back";
        EXPECT_LT(RowCount((run.dir / "d.fdb").string(), "T"), kManyRows) << c.what;
        for (const auto& left : fs::directory_iterator(tmp)) {
            EXPECT_NE(left.path().filename().string().rfind("dorvask-load-", 0), 0u)
                << c.what << ": a folder of the load is left: " << left.path();
        }
        EXPECT_EQ(RowCount((run.dir / "d.fdb").string(),
                           "RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'DORVASK$LOAD_'"),
                  0)
            << c.what << ": no table of the load is left";
    }
}

TEST(MigrateRerun, ARunAfterAKilledFastLoadPutsTheDatabaseBackFirstAndSaysSo) {
    MigrateRun run;
    run.Table(kManyRows);
    // The programs' temporary folder, where the killed load leaves its file.
    const fs::path tmp = run.dir / "tmp";
    fs::create_directories(tmp);
    struct TmpDir {
        std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        explicit TmpDir(const fs::path& dir) { setenv("TMPDIR", dir.c_str(), 1); }
        ~TmpDir() { old.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", old.c_str(), 1); }
    } tmpdir(tmp);
    {
        testkit::RunningProgram migrate(
            run.dir.path(), {kCli, "migrate", "--source", run.src.string(), "--database",
                             (run.dir / "d.fdb").string(), "--create", "--bulk"});
        ASSERT_TRUE(AwaitFastLoad(run.dir / "migrate.ini")) << migrate.Err();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        migrate.Signal(SIGKILL);
        migrate.Wait();
    }
    ASSERT_FALSE(ReadDestination(run.dir / "d.fdb").forced_writes) << "killed during the load";
    const std::vector<std::string> verify = {kCli,         "verify", "--source", run.src.string(),
                                             "--database", "d.fdb"};
    testkit::ProgramResult v = testkit::RunIn(run.dir.path(), verify);
    EXPECT_EQ(v.status, 1) << "a load not put back is no finished migration\n" << v.out << v.err;
    EXPECT_NE(v.out.find("was not put back: forced writes are off, the indexes "),
              std::string::npos)
        << v.out;
    // Without --bulk: forced writes that are off must not be taken for the user's choice.
    testkit::ProgramResult r = run.Migrate({"--commit-every", "10000"}, false);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("that an earlier run did not end was put back: forced writes on"),
              std::string::npos)
        << r.err;
    ExpectPutBack(run.dir / "d.fdb", "after the rerun");
    EXPECT_EQ(RowCount((run.dir / "d.fdb").string(), "T"), kManyRows);
    v = testkit::RunIn(run.dir.path(), verify);
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    // This test's own connections have a folder of their own there.
    const std::string ours = "dorvask-load-" + std::to_string(::getpid()) + "-";
    for (const auto& left : fs::directory_iterator(tmp)) {
        const std::string name = left.path().filename().string();
        EXPECT_TRUE(name.rfind("dorvask-load-", 0) != 0 || name.rfind(ours, 0) == 0)
            << "the killed load's folder and rows are left: " << left.path();
    }
}

TEST(MigrateRerun, AFileThatCannotBeReadIsAnErrorNamingIt) {
    // What stands in the file's place: the file without rights, a FIFO (whose open would wait
    // for a writer for ever), a directory, a link to a share that is not mounted.
    enum Make { kNoRights, kFifo, kDirectory, kDanglingLink };
    struct Case {
        const char* what;
        const char* file;  // the source folder itself when empty
        Make make;
        const char* told;
        bool database_made;
    };
    for (const Case& c : {
             Case{"a table", "T.DB", kNoRights, "Cannot open {src}/T.DB: Permission denied", true},
             Case{"a memo file", "M.MB", kNoRights, "Cannot open {src}/M.MB: Permission denied",
                  true},
             Case{"an index file", "T.X02", kNoRights, "Cannot open {src}/T.X02: Permission denied",
                  true},
             Case{"a dBase memo file", "D.DBT", kNoRights,
                  "Cannot open {src}/D.DBT: Permission denied", true},
             Case{"a folder that can be listed but not entered", "", kNoRights,
                  "Cannot read the directory {src}: Permission denied", false},
             Case{"a FIFO as a memo file", "M.MB", kFifo,
                  "{src}/M.MB cannot be read: not a regular file (a FIFO)", true},
             Case{"a FIFO as an index file", "T.X02", kFifo,
                  "{src}/T.X02 cannot be read: not a regular file (a FIFO)", true},
             Case{"a FIFO as a dBase memo file", "D.DBT", kFifo,
                  "{src}/D.DBT cannot be read: not a regular file (a FIFO)", true},
             Case{"a FIFO as a table", "T.DB", kFifo,
                  "{src}/T.DB cannot be read: not a regular file (a FIFO)", true},
             Case{"a directory as a memo file", "M.MB", kDirectory,
                  "{src}/M.MB cannot be read: not a regular file (a directory)", true},
             Case{"a dangling link as a table", "T.DB", kDanglingLink,
                  "{src}/T.DB cannot be read: no such file (a link to /nowhere/share/T.DB)", true},
             Case{"a dangling link as a schema", "A.SCH", kDanglingLink,
                  "{src}/A.SCH cannot be read: no such file (a link to /nowhere/share/A.SCH)",
                  true},
         }) {
        MigrateRun run;
        run.Table(3);
        run.MemoTable(1);
        testkit::DbfWriter dbf({0x83, 0, 0, {{"ID", 'N', 8}, {"NOTE", 'M', 10}}});
        dbf.Add({"1", std::string(600, 'b')});
        dbf.Write(run.src / "D.DBF");
        WriteNames(run.src / "OK.DB", 4, true);
        testkit::WriteFile(run.src / "A.TXT", "1,\"a\"\r\n");
        testkit::WriteFile(run.src / "A.SCH",
                           "[A]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\n"
                           "CharSet=ascii\r\nField1=ID,Float,20,04,00\r\n"
                           "Field2=NAME,Char,10,00,20\r\n");
        const fs::path target = *c.file ? run.src / c.file : run.src;
        if (c.make == kNoRights) {
            fs::permissions(target, *c.file ? fs::perms::none : fs::perms::owner_read);
        } else {
            fs::remove(target);
            if (c.make == kFifo) {
                ASSERT_EQ(mkfifo(target.c_str(), 0600), 0) << c.what;
            }
            if (c.make == kDirectory) fs::create_directory(target);
            if (c.make == kDanglingLink)
                fs::create_symlink(fs::path("/nowhere/share") / c.file, target);
        }
        testkit::RunningProgram migrate(run.dir.path(),
                                        {kCli, "migrate", "--source", run.src.string(),
                                         "--database", (run.dir / "d.fdb").string(), "--create"},
                                        true);
        testkit::ProgramResult r = WaitAtMost(migrate, std::chrono::seconds(120));
        if (c.make == kNoRights) fs::permissions(target, fs::perms::owner_all);
        std::string told = c.told;
        told.replace(told.find("{src}"), 5, run.src.string());
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(told), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(fs::exists(run.dir / "d.fdb"), c.database_made) << c.what;
        if (!c.database_made) continue;
        EXPECT_EQ(Count(r.out, "refused"), 0u) << c.what << ": no empty CREATE TABLE\n" << r.out;
        EXPECT_NE(r.out.find("1 tables could not be copied"), std::string::npos) << c.what << "\n"
                                                                                 << r.out;
        EXPECT_EQ(RowCount((run.dir / "d.fdb").string(), "OK"), 4) << c.what;
        if (c.make == kNoRights) continue;
        // The proof does not pass a table it could not compare.
        testkit::RunningProgram verify(run.dir.path(),
                                       {kCli, "verify", "--source", run.src.string(), "--database",
                                        (run.dir / "d.fdb").string()});
        r = WaitAtMost(verify, std::chrono::seconds(60));
        EXPECT_NE(r.status, 0) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("not copied"), std::string::npos) << c.what << "\n" << r.out;
    }
}

TEST(TerminalText, WritesOutWhatATerminalWouldObey) {
    struct Case {
        std::string in;
        bool keep_line_breaks;
        std::string out;
    };
    for (const Case& c : {
             Case{"red\x1B[31m", false, "red\\x1B[31m"},
             Case{"\x1B]0;title\x07", false, "\\x1B]0;title\\x07"},
             Case{"a\rb\tc\x7F", false, "a\\x0Db\\x09c\\x7F"},
             Case{"line\n-line", true, "line\n-line"},
             Case{"line\n-line", false, "line\\x0A-line"},
             Case{"csi\xC2\x9B"
                  "31m",
                  false, "csi\\u009B31m"},  // U+009B, the one-byte CSI
             Case{"raw\x9B"
                  "31m",
                  false, "raw\\x9B31m"},  // not UTF-8 at all
             Case{"\xD0\x91\xD0\xB0\xD0\xB7\xD0\xB0 \xC2\xA0\xF0\x9F\x98\x80", false,
                  "\xD0\x91\xD0\xB0\xD0\xB7\xD0\xB0 \xC2\xA0\xF0\x9F\x98\x80"},
             Case{"\xE0\x80\xAF\xED\xA0\x80", false, "\\xE0\\x80\\xAF\\xED\\xA0\\x80"},
         }) {
        EXPECT_EQ(cli::TerminalText(c.in, c.keep_line_breaks), c.out) << c.in;
    }
}

TEST(MigrateRerun, ValuesNeverReachTheTerminalAsControlSequences) {
    MigrateRun run;
    testkit::PxTableSpec spec;
    spec.fields = {{"NAME", px::kAlpha, 20}, {"NOTE", px::kAlpha, 30}};
    spec.key_fields = 1;
    testkit::WriteParadoxTable(
        run.src / "E.DB", spec,
        {{PxCell::Text("red\x1B[31m"), PxCell::Text("title\x1B]0;pwned\x07")},
         {PxCell::Text("red\x1B[31m"), PxCell::Text("second")}});
    testkit::ProgramResult r = run.Migrate({"--charset", "UTF8"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    auto shown_safely = [](const std::string& text) {
        return text.find_first_of("\x1B\x07") == std::string::npos &&
               text.find("red\\x1B[31m") != std::string::npos;
    };
    EXPECT_TRUE(shown_safely(r.out)) << "the failed row in the summary\n" << r.out;
    EXPECT_TRUE(shown_safely(r.err)) << "the failed row in the log\n" << r.err;

    dest::Database db;
    db.DBName = (run.dir / "d.fdb").string();
    db.DBParams = {"user_name=SYSDBA"};
    db.Open();
    dest::Transaction tr(db);
    dest::Query q(db, tr);
    tr.Start();
    q.SetText("UPDATE E SET NOTE = 'changed'");
    q.Execute();
    tr.Commit();
    db.Close();
    r = testkit::RunIn(run.dir.path(), {kCli, "verify", "--source", run.src.string(), "--database",
                                        (run.dir / "d.fdb").string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("source 'title\\x1B]0;pwned\\x07', destination 'changed"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(shown_safely(r.out)) << "the difference lines\n" << r.out;
}

TEST(MigrateRerun, ATableThatCannotBeEmptiedIsNotCopiedAndTheServerSaysWhy) {
    if (TestServer().empty()) {
        GTEST_SKIP() << "DORVASK_TEST_SERVER is not set; start the test server with "
                        "scripts/fbserver.sh start and eval \"$(scripts/fbserver.sh env)\"";
    }
    MigrateRun run;
    WriteNames(run.src / "KEYED.DB", 20, true);
    WriteNames(run.src / "LOOSE.DB", 20, false);
    testkit::WriteFile(run.dir / "password", TestServerPassword() + "\n");
    const std::string database = TestServer() + ":" + (run.dir / "d.fdb").string();
    auto migrate = [&](bool create) {
        std::vector<std::string> args = {
            kCli,         "migrate", "--source",        run.src.string(),
            "--database", database,  "--password-file", (run.dir / "password").string()};
        if (create) args.emplace_back("--create");
        return testkit::RunIn(run.dir.path(), args);
    };
    testkit::ProgramResult r = migrate(true);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // Another connection holds a row of each table while the rerun empties them.
    dest::Database other;
    other.DBName = database;
    other.DBParams = {"user_name=SYSDBA", "password=" + TestServerPassword()};
    other.Open();
    dest::Transaction held(other);
    dest::Query q(other, held);
    held.Start();
    for (const char* table : {"KEYED", "LOOSE"}) {
        q.SetText(std::string("UPDATE ") + table + " SET NAME = NAME WHERE ID = 7");
        q.Execute();
    }
    r = migrate(false);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    for (const char* table : {"KEYED", "LOOSE"}) {
        EXPECT_EQ(Count(r.err, std::string("The table ") + table + " could not be emptied"), 1u)
            << r.err;
    }
    EXPECT_GE(Count(r.err, "update conflicts with concurrent update"), 2u)
        << "the server's own message\n"
        << r.err;
    EXPECT_EQ(Count(r.out, "Rec N"), 0u) << "no row is tried on top of the old ones\n" << r.out;
    EXPECT_NE(r.out.find("2 tables could not be copied"), std::string::npos) << r.out;
    held.Rollback();
    other.Close();
    for (const char* table : {"KEYED", "LOOSE"})
        EXPECT_EQ(RowCount(database, table, TestServerPassword()), 20) << table;
}

}  // namespace
}  // namespace dorvask
