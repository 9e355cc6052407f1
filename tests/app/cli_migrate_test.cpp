// dorvask-cli migrate, run as a person runs it, on small tables made by the test writers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "dest/database.h"
#include "migrate_support.h"
#include "model/text.h"
#include "source/paradox/px_format.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"
#include "testkit/run_program.h"

namespace dorvask {
namespace {

using namespace clitest;
namespace fs = std::filesystem;
namespace px = source::paradox;
using testkit::PxCell;

// R.DB as DOS programs left it: a header that says 437 over names and text in 866. Its rows
// are 1 "Петров" and 2 `second` (UTF-8).
void WriteRussianUnder437(const fs::path& file, const std::string& second) {
    auto in866 = [](const std::string& utf8) { return text::Convert(utf8, "UTF-8", "CP866"); };
    testkit::PxTableSpec dos;
    dos.codepage = 437;
    dos.fields = {{in866("НОМЕР"), px::kLong}, {in866("ФИО"), px::kAlpha, 20}};
    dos.key_fields = 1;
    testkit::WriteParadoxTable(file, dos,
                               {{PxCell::Int(1), PxCell::Text(in866("Петров"))},
                                {PxCell::Int(2), PxCell::Text(in866(second))}});
}

TEST(MigrateCommand, ADamagedValueInTheFirstRecordCostsItsRowOrArrivesAsNull) {
    MigrateRun run;
    testkit::WriteFile(run.src / "T.SCH",
                       "[T]\nFILETYPE=VARYING\nSEPARATOR=,\nField1=ID,LONGINT,5,0,0\n"
                       "Field2=BORN,DATE,10,0,0\n");
    testkit::WriteFile(run.src / "T.TXT", "1,13/45/1990\n2,01/02/1990\n3,01/03/1990\n");
    testkit::ProgramResult r = run.Migrate({});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(Row("T.TXT", 3, 2)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("T.TXT Rec N 1: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"13/45/1990\" is not a date"), std::string::npos) << r.out;

    // Without a primary key the key is the second field on: BORN, whose damage ends it.
    r = run.Migrate({"--bad-values=null"}, false);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(Row("T.TXT", 3, 3)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("T.TXT Rec N 1:  \xE2\x80\x94 field BORN: \"13/45/1990\" is not a date"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1 tables: 3 records read, 3 inserted, 0 failed, 1 damaged values "
                         "copied as NULL"),
              std::string::npos)
        << r.out;
    const std::string file = testkit::ReadFile(run.dir / "T.TXT");
    EXPECT_EQ(file, "     1 Value Emptied with Key:  field BORN: \"13/45/1990\" is not a date\r\n");
    r = run.Migrate({"--bad-values=null", "--json"}, false);
    EXPECT_NE(r.out.find("\"emptied_values\":1"), std::string::npos) << r.out;
    r = run.Migrate({"--bad-values=maybe"}, false);
    EXPECT_EQ(r.status, 2);
}

TEST(MigrateCommand, CharactersTheCodePageLacksAreCountedAndWarnedOf) {
    MigrateRun run;
    // 0x98 is the one byte cp1251 leaves undefined.
    testkit::DbfWriter w({0x03, 0xC9, 0, {{"NAME", 'C', 10}}});
    w.Add({"a\x98\x98"});
    w.Add({"ok"});
    w.Add({"b\x98"});
    w.Write(run.src / "T.DBF");
    testkit::ProgramResult r = run.Migrate({});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(Row("T.DBF", 3, 3)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("T.DBF: 3 characters of the values are not defined in the code page "
                         "CP1251 and arrived as \"?\""),
              std::string::npos)
        << r.out;

    // A code page that defines them all is a clean copy.
    r = run.Migrate({"--codepage", "866"}, false);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(MigrateCommand, AnEmptyPasswordFileOrADatabaseOpenElsewhereIsSaidPlainly) {
    MigrateRun run;
    run.Table(3);
    ASSERT_EQ(run.Migrate({"--quiet"}).status, 0);
    // A server checks the password: the file is refused before anything is reached.
    for (const char* content : {"", "\n", "\r\nsecret\n"}) {
        testkit::WriteFile(run.dir / "password", content);
        testkit::ProgramResult r = testkit::RunIn(
            run.dir.path(), {kCli, "migrate", "--source", run.src.string(), "--database",
                             "localhost:" + (run.dir / "d.fdb").string(), "--password-file",
                             (run.dir / "password").string()});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(Count(r.err, " is empty: its first line is the password"), 1u) << r.err;
    }
    // An embedded connection of this process holds the file with an engine of its own.
    dest::Database held;
    held.DBName = (run.dir / "d.fdb").string();
    held.DBParams = {"user_name=SYSDBA"};
    held.Open();
    testkit::ProgramResult r = run.Migrate({}, false);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(Count(r.err, "is open in another program that reached it without a server"), 1u)
        << r.err;
    held.Close();
    EXPECT_EQ(run.Migrate({"--quiet"}, false).status, 0);
}

TEST(MigrateCommand, ChecksTheSourceAndTheDatabaseBeforeCreatingAnything) {
    struct Case {
        const char* what;
        bool table;
        std::string source;  // relative to the run's folder
        bool create;
        std::string message;
        std::string page_size = "8192";
    };
    for (const Case& c : {
             Case{"an empty source", false, "src", true, "has no tables"},
             Case{"a missing source", false, "nowhere", true, "does not exist"},
             Case{"a table given as the source", true, "src/T.DB", true,
                  "is a file, not a directory"},
             Case{"a missing database", true, "src", false, "use --create to make it"},
             Case{"a page size Firebird 3 does not make", true, "src", true,
                  "Page size 1024 is not one Firebird 3 makes", "1024"},
         }) {
        MigrateRun run;
        if (c.table) run.Table(3);
        testkit::ProgramResult r = testkit::RunIn(
            run.dir.path(), {kCli, "migrate", "--source", (run.dir / c.source).string(),
                             "--database", (run.dir / "d.fdb").string(),
                             c.create ? "--create" : "--quiet", "--page-size", c.page_size});
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_FALSE(fs::exists(run.dir / "d.fdb")) << c.what;
        EXPECT_EQ(Count(r.err, c.message), 1u) << c.what << "\n" << r.err;
        EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << c.what << "\n" << r.out;
    }
}

TEST(MigrateCommand, AFailedRowIsListedWithItsReasonAndTheFilesLandInTheCurrentDirectory) {
    MigrateRun run;
    run.Table(12, true);
    testkit::ProgramResult r = run.Migrate({});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(fs::exists(run.dir / "migrate.ini"));
    EXPECT_TRUE(fs::exists(run.dir / "migrate.sql"));
    EXPECT_NE(r.out.find("T.DB Rec N 12: \"1\" \xE2\x80\x94 violation of PRIMARY or UNIQUE KEY"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("T.DB: T.TXT"), std::string::npos) << "the error file is named\n" << r.out;
    EXPECT_NE(r.err.find("row 12 (\"1\"): violation of PRIMARY or UNIQUE KEY constraint"),
              std::string::npos)
        << "the log keeps the whole message\n"
        << r.err;
    EXPECT_NE(r.err.find("Problematic key value is"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.back(), '\n');

    // --quiet: the final line only; --json: one object with the same totals.
    r = run.Migrate({"--quiet"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out),
              std::vector<std::string>{"1 tables: 12 records read, 11 inserted, 1 failed"});
    r = run.Migrate({"--json"});
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
    for (const char* part :
         {"\"source\":\"T.DB\"", "\"destination\":\"T\"", "\"read\":12", "\"inserted\":11",
          "\"failed\":1", "\"seconds\":", "\"warnings\":[]", "\"exit_status\":1",
          "\"totals\":{\"tables\":1,\"read\":12,\"inserted\":11,\"failed\":1}"}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}

// --bulk loads an embedded database's rows through files; a load the engine refuses goes
// again until exactly its failing rows fail, so the run reads as a row-at-a-time run does.
TEST(MigrateCommand, AFailedRowInAFileLoadIsToldAsARowAtATimeRunTellsIt) {
    struct Told {
        int status;
        std::vector<std::string> failed;
        std::string error_file;
    };
    auto run_with = [](const std::vector<std::string>& options) {
        MigrateRun run;
        run.Table(3000, true);
        testkit::ProgramResult r = run.Migrate(options);
        Told told{r.status, {}, {}};
        for (const std::string& line : Lines(r.out))
            if (line.find("Rec N") != std::string::npos) told.failed.push_back(line);
        std::ifstream in(run.dir / "T.TXT", std::ios::binary);
        told.error_file.assign(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(r.out.find("3000 records read, 2999 inserted, 1 failed"), std::string::npos)
            << r.out;
        return told;
    };
    const Told files = run_with({"--bulk"});
    const Told alone = run_with({"--bulk", "--batch", "1"});
    EXPECT_EQ(files.status, 1);
    EXPECT_EQ(files.status, alone.status);
    ASSERT_EQ(files.failed.size(), 1u);
    EXPECT_EQ(files.failed, alone.failed);
    EXPECT_FALSE(files.error_file.empty());
    EXPECT_EQ(files.error_file, alone.error_file);
}

TEST(MigrateCommand, TablesThatCannotArriveWholeAreToldAndTheStatusSaysSo) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int status;
        std::vector<std::string> in_out, in_err;
    };
    for (const Case& c : {
             Case{"a missing memo file stops the table",
                  {},
                  2,
                  {Row("M.DB", 0, 0)},
                  {"M.MB", "--missing-memos=null"}},
             Case{"a missing memo file read as NULL",
                  {"--missing-memos=null"},
                  1,
                  {Row("M.DB", 2, 2), "Warnings\n", "2 memo values were lost"},
                  {}},
             Case{"a table without fields",
                  {"--tables", "EMPTY.DBF,T.DB"},
                  1,
                  {"2 tables: 2 records read, 2 inserted, 0 failed; 1 skipped"},
                  {"EMPTY.DBF: no fields: nothing to create"}},
             Case{"characters the character set lacks",
                  {"--tables", "L.DB"},
                  1,
                  {"L.DB Rec N 2: \"2\" \xE2\x80\x94 Cannot transliterate",
                   "failed\nRows of L.DB hold characters the database's character set lacks; use "
                   "--charset UTF8"},
                  {}},
             Case{"Russian in 866 under a 437 header: the code page is the advice",
                  {"--tables", "R.DB"},
                  1,
                  {"R.DB Rec N 1: \"1\" \xE2\x80\x94 Cannot transliterate",
                   "Rows of R.DB hold characters the database's character set lacks, and its "
                   "text looks like code page 866, not its header's: use --codepage R.DB:866"},
                  {"R.DB: the header says code page 437, the text looks like 866"}},
         }) {
        MigrateRun run;
        run.Table(2);
        run.MemoTable(2);
        fs::remove(run.src / "M.MB");
        testkit::DbfWriter(testkit::DbfTableSpec{}).Write(run.src / "EMPTY.DBF");
        testkit::PxTableSpec latin;
        latin.codepage = 1252;
        latin.fields = {{"ID", px::kLong}, {"NAME", px::kAlpha, 20}};
        latin.key_fields = 1;
        testkit::WriteParadoxTable(run.src / "L.DB", latin,
                                   {{PxCell::Int(1), PxCell::Text("Lisboa")},
                                    {PxCell::Int(2), PxCell::Text("San Jos\xE9")}});
        WriteRussianUnder437(run.src / "R.DB", "42");
        std::vector<std::string> options = c.options;
        if (options.empty() || options[0] != "--tables") {
            options.insert(options.end(), {"--tables", "M.DB"});
        }
        testkit::ProgramResult r = run.Migrate(options);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        for (const std::string& part : c.in_out)
            EXPECT_NE(r.out.find(part), std::string::npos) << c.what << ": " << part << "\n"
                                                           << r.out;
        for (const std::string& part : c.in_err)
            EXPECT_NE(r.err.find(part), std::string::npos) << c.what << ": " << part << "\n"
                                                           << r.err;
    }
}

// A DOS table whose header says 437 and holds 866: the code page given to migrate is the
// wizard's choice, kept in the description file, so verify reads every table as the copy did.
TEST(MigrateCommand, CodePagesGivenToMigrateAreKeptForVerify) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* kept;  // in the description file
    };
    for (const Case& c : {Case{"one table", {"--codepage", "r.db:866"}, "Table0=R.DB=866"},
                          Case{"the whole source", {"--codepage", "866"}, "Source=866"}}) {
        SCOPED_TRACE(c.what);
        MigrateRun run;
        WriteRussianUnder437(run.src / "R.DB", "Сидорова");
        std::vector<std::string> options = c.options;
        options.emplace_back("--quiet");
        testkit::ProgramResult r = run.Migrate(options);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(testkit::ReadFile(run.dir / "migrate.ini").find(c.kept), std::string::npos)
            << testkit::ReadFile(run.dir / "migrate.ini");
        r = testkit::RunIn(run.dir.path(), {kCli, "verify", "--source", run.src.string(),
                                            "--database", (run.dir / "d.fdb").string()});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("1 tables: 2 rows equal, 0 different, 0 missing"), std::string::npos)
            << r.out;
    }
    // A code page for a table the source lacks is refused, and nothing is copied.
    MigrateRun run;
    run.Table(1);
    testkit::ProgramResult r = run.Migrate({"--codepage", "NOPE.DB:866"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--codepage NOPE.DB:866: the source has no table NOPE.DB"),
              std::string::npos)
        << r.err;
}

// A database without character sets keeps all its text in one code page, whatever page each
// table was written in: 1251 unless the run names another. A character that page lacks
// arrives as "?", counted and warned of; verify reads back in that page, so a table kept in
// another one is a difference.
TEST(MigrateCommand, ADatabaseWithoutCharacterSetsKeepsOneCodePage) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* page;        // as the warning names it
        bool reads_as_1251;      // a client reading the bytes as 1251 sees the text
        const char* other_page;  // verify reading in this page finds differences
    };
    for (const Case& c :
         {Case{"the default", {}, "CP1251", true, "866"},
          Case{"a page the run names", {"--db-codepage", "866"}, "CP866", false, "1251"}}) {
        SCOPED_TRACE(c.what);
        MigrateRun run;
        // The same names in a DOS table (866) and a Windows one (1251), and a Western table
        // with a letter neither page has.
        testkit::DbfWriter dos({0x03, 0x65, 0, {{"NAME", 'C', 20}}});
        dos.Add({text::Convert("Петров", "UTF-8", "CP866")});
        dos.Write(run.src / "DOS.DBF");
        testkit::DbfWriter win({0x03, 0xC9, 0, {{"NAME", 'C', 20}}});
        win.Add({text::Convert("Сидорова", "UTF-8", "CP1251")});
        win.Write(run.src / "WIN.DBF");
        testkit::DbfWriter west({0x03, 0x03, 0, {{"NAME", 'C', 20}}});
        west.Add({text::Convert("Straße", "UTF-8", "CP1252")});
        west.Write(run.src / "WEST.DBF");
        std::vector<std::string> options = {"--charset", "NONE"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        testkit::ProgramResult r = run.Migrate(options);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("WEST.DBF: 1 characters of the values are not in the code page " +
                             std::string(c.page) + " the database keeps its text in"),
                  std::string::npos)
            << r.out;
        const std::string database = (run.dir / "d.fdb").string();
        const std::vector<std::string> names = {
            SelectColumn(database, "SELECT TRIM(NAME) FROM DOS").at(0),
            SelectColumn(database, "SELECT TRIM(NAME) FROM WIN").at(0)};
        if (c.reads_as_1251) {
            EXPECT_EQ(names, (std::vector<std::string>{"Петров", "Сидорова"}));
        } else {
            EXPECT_NE(names[0], "Петров");
            EXPECT_NE(names[1], "Сидорова");
        }
        // verify reads in the page the description file keeps: only the "?" differs.
        const std::vector<std::string> verify = {
            kCli, "verify", "--source", run.src.string(), "--database", database};
        r = testkit::RunIn(run.dir.path(), verify);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("3 tables: 2 rows equal, 1 different, 0 missing"), std::string::npos)
            << r.out;
        // Read in another page, the tables kept in this one differ.
        std::vector<std::string> other = verify;
        other.insert(other.end(), {"--db-codepage", c.other_page});
        r = testkit::RunIn(run.dir.path(), other);
        EXPECT_NE(r.out.find("3 tables: 0 rows equal, 3 different"), std::string::npos) << r.out;
    }
}

// Table names the description file cannot take as they are: every record arrives, the file
// keeps what it can and says what it left out, and a second run over it works as well.
TEST(MigrateCommand, OddTableNamesNeverStopTheRun) {
    MigrateRun run;
    run.Table(3);
    fs::rename(run.src / "T.DB", run.src / "A[1].DB");
    fs::remove(run.src / "T.X02");
    testkit::PxTableSpec quotes;
    quotes.fields = {{"SAY \"HI\" 'ALL'", px::kAlpha, 8}};
    testkit::WriteParadoxTable(run.src / "Q.DB", quotes, {{PxCell::Text("x")}});
    for (int pass = 0; pass < 2; ++pass) {
        testkit::ProgramResult r = run.Migrate({}, pass == 0);
        EXPECT_EQ(r.status, 0) << pass << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("2 tables: 4 records read, 4 inserted, 0 failed"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("the table Q.DB is left out"), std::string::npos) << r.out;
    }
    const std::string ini = testkit::ReadFile(run.dir / "migrate.ini");
    EXPECT_NE(ini.find("Name0=A[1].DB\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[A/5B1/5D.DB]\r\nUse=true\r\nNewName=A1\r\nField0=\"ID\",ftInteger"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("Table0=A[1].DB=A1\r\n"), std::string::npos) << ini;
}

TEST(MigrateCommand, BulkPutsForcedWritesAndIndexesBackAlsoAfterAFailingTable) {
    MigrateRun run;
    run.Table(12, true);  // the last row fails on the key
    // A table whose memo file is missing is not copied at all.
    testkit::PxTableSpec memo_spec;
    memo_spec.fields = {{"ID", px::kLong}, {"NOTE", px::kMemo, 10}};
    testkit::WriteParadoxTable(run.src / "M.DB", memo_spec,
                               {{PxCell::Int(1), PxCell::Text("a note longer than ten")}});
    fs::remove(run.src / "M.MB");

    testkit::ProgramResult r = run.Migrate({"--bulk"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.out.find(Row("T.DB", 12, 11)), std::string::npos) << r.out;
    DestinationState state = ReadDestination(run.dir / "d.fdb");
    EXPECT_TRUE(state.forced_writes);
    EXPECT_GE(state.index_active.size(), 2u) << "the key and the index on NAME";
    for (const auto& [index, active] : state.index_active)
        EXPECT_TRUE(active) << index;

    // Into the existing database again: allowed while the tables are emptied, refused
    // (before anything is done) when their rows are kept.
    r = run.Migrate({"--bulk", "--tables", "T"}, false);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(Row("T.DB", 12, 11)), std::string::npos) << r.out;
    r = run.Migrate({"--bulk", "--no-empty"}, false);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(Count(r.err, "--bulk is only for a database the run creates"), 1u) << r.err;
    state = ReadDestination(run.dir / "d.fdb");
    EXPECT_TRUE(state.forced_writes);
    for (const auto& [index, active] : state.index_active)
        EXPECT_TRUE(active) << index;
}

TEST(MigrateCommand, CommitEveryTakesAWholeNumberOfRows) {
    MigrateRun run;
    run.Table(25);
    for (const char* wrong : {"0", "-3", "ten", "5x", "", "2147483648", "99999999999"}) {
        testkit::ProgramResult r = run.Migrate({"--commit-every", wrong});
        EXPECT_EQ(r.status, 2) << wrong;
        EXPECT_EQ(Count(r.err, "--commit-every needs a whole number of rows from 1 to 2147483647"),
                  1u)
            << wrong << "\n"
            << r.err;
        EXPECT_FALSE(fs::exists(run.dir / "d.fdb")) << wrong;
    }
    // Commit intervals that divide the table, that do not, and that exceed it.
    for (const char* every : {"1", "7", "1000"}) {
        testkit::ProgramResult r = run.Migrate({"--commit-every", every, "--quiet"});
        EXPECT_EQ(r.status, 0) << every << r.err;
        EXPECT_EQ(Lines(r.out),
                  std::vector<std::string>{"1 tables: 25 records read, 25 inserted, 0 failed"})
            << every;
        fs::remove(run.dir / "d.fdb");
    }
}

// What a run leaves that must not depend on how many jobs copied: the JSON summary without
// its times, the exit status, the error files and the verification of the destination.
std::map<std::string, std::string> MigrateInJobs(const std::string& source, const std::string& jobs,
                                                 const std::vector<std::string>& extra = {}) {
    testkit::TempDir dir("dorvask-jobs");
    const std::string database = (dir / "d.fdb").string();
    std::vector<std::string> args = {kCli,         "migrate", "--source", source,
                                     "--database", database,  "--create", "--charset",
                                     "UTF8",       "--json",  "--jobs",   jobs};
    args.insert(args.end(), extra.begin(), extra.end());
    testkit::ProgramResult r = testkit::RunIn(dir.path(), args);
    auto here = [&](const std::string& text) {
        const std::string no_times =
            std::regex_replace(text, std::regex("\"seconds\":[-+.0-9eE]+"), "\"seconds\":_");
        return std::regex_replace(no_times, std::regex(dir.path().string()), "<dir>");
    };
    std::map<std::string, std::string> left = {{"status", std::to_string(r.status)},
                                               {"summary", here(r.out)}};
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".TXT")
            left["file " + entry.path().filename().string()] = testkit::ReadFile(entry.path());
    }
    r = testkit::RunIn(dir.path(), {kCli, "verify", "--source", source, "--database", database});
    left["verify"] = std::to_string(r.status) + "\n" + here(r.out);
    const DestinationState state = ReadDestination(database);
    left["forced writes"] = state.forced_writes ? "on" : "off";
    for (const auto& [index, active] : state.index_active)
        left["index " + index] = active ? "active" : "inactive";
    return left;
}

TEST(MigrateCommand, JobsGiveTheSameDestinationAndSummaryAsOneAtATime) {
    DORVASK_REQUIRE_FIXTURES();
    const std::string source = (testkit::FixturesDir() / "paradox" / "db").string();
    const std::map<std::string, std::string> one = MigrateInJobs(source, "1");
    EXPECT_EQ(MigrateInJobs(source, "2"), one);
    ASSERT_TRUE(one.count("summary"));
    EXPECT_EQ(Count(one.at("summary"), "\"source\":"), 11u) << one.at("summary");
    EXPECT_EQ(one.at("verify").substr(0, 2), "0\n") << one.at("verify");
    // A fast load puts forced writes and the indexes back once every job is done.
    const std::map<std::string, std::string> bulk = MigrateInJobs(source, "2", {"--bulk"});
    EXPECT_EQ(bulk, MigrateInJobs(source, "1", {"--bulk"}));
    EXPECT_EQ(bulk.at("forced writes"), "on");
    EXPECT_EQ(bulk.at("verify"), one.at("verify"));

    for (const char* wrong : {"0", "65", "two", "2x"}) {
        testkit::ProgramResult r = testkit::RunIn(
            fs::temp_directory_path(), {kCli, "migrate", "--source", source, "--database",
                                        "/nonexistent/d.fdb", "--jobs", wrong});
        EXPECT_EQ(r.status, 2) << wrong;
        EXPECT_NE(r.err.find("--jobs takes a whole number from 1 to 64"), std::string::npos)
            << wrong << "\n"
            << r.err;
    }
}

}  // namespace
}  // namespace dorvask
