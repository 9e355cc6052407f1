// dorvask-cli verify after a migration: intact data passes, and a row changed, deleted or
// added in the destination is named.

#include <gtest/gtest.h>

#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "source/paradox/px_format.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"
#include "testkit/run_program.h"

namespace dorvask::testing {
namespace {

// Each test drives dorvask-cli as a separate program: it writes a small source table in a
// temporary folder, runs migrate into an embedded database there, and then runs verify with the
// same source, database and description file. Between the two runs a test may alter the
// destination through Execute or look at it through Select. The outcome is judged by verify's exit
// status, 0 when everything compared equal and 1 when something differed, was missing or extra, or
// could not be read, and by fragments of its printed report. The steps must keep that order, and
// each user of the database has to finish with it before the next one starts.
const std::string kCli = DORVASK_BINARY_DIR "/src/app/dorvask-cli";

// Runs statements on an embedded database and lets it go again.
void Execute(const std::string& database, const std::vector<std::string>& statements) {
    dest::Database db;
    db.DBName = database;
    // The statements carry Cyrillic literals in UTF-8, so the connection has to declare that
    // character set for them to be stored as the letters they show.
    db.DBParams = {"user_name=SYSDBA", "password=", "sql_dialect=3", "lc_ctype=UTF8"};
    db.Open();
    {
        // The inner block makes the query and then the transaction go out of scope before
        // db.Close() below, as both were built on the open database.
        dest::Transaction tr(db);
        dest::Query q(db, tr);
        tr.Start();
        // All statements of one call share a single transaction. A caller that creates a table and
        // then fills it must therefore use a call for each statement.
        for (const std::string& s : statements) {
            q.SetText(s);
            q.Execute();
            q.Close();
        }
        // verify runs as another process and sees only committed changes, so this has to happen
        // before Execute returns.
        tr.Commit();
    }
    db.Close();
}

// The first column of every row a query gives, as text.
std::vector<std::string> Select(const std::string& database, const std::string& sql) {
    dest::Database db;
    db.DBName = database;
    db.DBParams = {"user_name=SYSDBA", "password=", "sql_dialect=3", "lc_ctype=UTF8"};
    db.Open();
    // Declared outside the block below, so that the rows outlive the query and the transaction
    // they were read with.
    std::vector<std::string> values;
    {
        dest::Transaction tr(db);
        dest::Query q(db, tr);
        tr.Start();
        q.SetText(sql);
        // Eof is tested before the first read, so a query without rows gives an empty vector.
        for (q.Execute(); !q.Eof(); q.Next())
            values.push_back(q.FieldAsText(0));
        q.Close();
        tr.Commit();
    }
    db.Close();
    return values;
}

// Three records of a dBase table, one with Cyrillic text; the options that name it, the
// destination dest.fdb and the description file m.ini for migrate and verify.
std::vector<std::string> WritePeople(const testkit::TempDir& tmp) {
    // The cells are given as the text the table stores, so the name of record 1 is written in the
    // table's own code page and not in UTF-8.
    testkit::DbfWriter dbf(
        {0x03, 0xC9, 0, {{"ID", 'N', 5}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}}});
    dbf.Add({"1", "\xCF\xF0\xE8\xE2\xE5\xF2", "10.00"});  // cp1251
    dbf.Add({"2", "Boris", "20.50"});
    dbf.Add({"3", "Vera", "0.25"});
    std::filesystem::create_directories(tmp / "source");
    dbf.Write(tmp / "source" / "PEOPLE.DBF");
    // Both programs get these same options, which is how verify finds the database and the
    // description file that migrate used. The paths hold only while the caller's TempDir lives.
    return {"--source", (tmp / "source").string(), "--database", (tmp / "dest.fdb").string(),
            "--ini",    (tmp / "m.ini").string()};
}

TEST(VerifyCommand, PassesIntactDataAndNamesWhatChanged) {
    struct Case {
        const char* what;
        std::vector<std::string> change;
        // The exit status expected of verify; migrate itself has to end with 0 in every case here.
        int status;
        // Fragments that must each occur somewhere in the report. Some stop before the closing
        // quote, as in destination '99, so that decimals or padding blanks after the value do not
        // matter.
        std::vector<std::string> shown;
    };
    // Equal, different and missing rows add up to the three source records: one changed amount
    // gives 2 + 1 + 0, deleting IDs 1 and 2 gives 1 + 0 + 2. A changed row counts as different,
    // not as one missing and one extra. A row added in the destination is outside this sum and has
    // its own line.
    const Case cases[] = {
        {"nothing changed", {}, 0, {"3 rows equal, 0 different, 0 missing"}},
        {"a value changed",
         {"update PEOPLE set AMOUNT = 99 where ID = 2"},
         1,
         {"row 2 (key \"Boris\",\"20.5\"): AMOUNT: source '20.5', destination '99",
          "2 rows equal, 1 different, 0 missing"}},
        {"a text changed",
         {"update PEOPLE set NAME = 'Прощай' where ID = 1"},
         1,
         {"row 1 (key \"Привет\",\"10\"): NAME: source 'Привет', destination 'Прощай"}},
        {"a row deleted",
         {"delete from PEOPLE where ID = 2"},
         1,
         {"missing rows: 2", "2 rows equal, 0 different, 1 missing"}},
        {"two rows in a row deleted",
         {"delete from PEOPLE where ID < 3"},
         1,
         {"missing rows: 1 2\n", "1 rows equal, 0 different, 2 missing"}},
        {"a row added",
         {"insert into PEOPLE values (4, 'Extra', 1)"},
         1,
         {"1 destination rows have no source record"}},
        // The table has no key: its rows are matched by their values, in whatever order.
        {"the rows read back in another order",
         {"update PEOPLE set ID = ID + 100", "insert into PEOPLE values (3, 'Vera', 0.25)",
          "insert into PEOPLE values (2, 'Boris', 20.5)",
          "insert into PEOPLE values (1, 'Привет', 10)", "delete from PEOPLE where ID > 100"},
         0,
         {"3 rows equal, 0 different, 0 missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, since the changes of one case would otherwise be found by
        // the next.
        testkit::TempDir tmp("dorvask-verify");
        const std::vector<std::string> common = WritePeople(tmp);
        const std::string database = (tmp / "dest.fdb").string();
        std::vector<std::string> migrate = {
            kCli, "migrate", "--create", "--charset", "UTF8", "--sql", (tmp / "m.sql").string()};
        migrate.insert(migrate.end(), common.begin(), common.end());
        std::string out;
        // The program runs inside the temporary folder, so files it writes to its working folder
        // go away with it. A failed migration ends the whole test, the remaining cases too,
        // because there would be nothing to verify.
        ASSERT_EQ(testkit::RunProgram(migrate, out, tmp.path()), 0) << out;

        // For the case without changes the list is empty, and this only opens the database,
        // commits nothing and closes it.
        Execute(database, c.change);
        // Of the cases above only the reordered one expects status 0 after a change. Without this
        // check it could pass while the rows still came back as 1, 2, 3, and so prove nothing
        // about matching by value.
        if (c.status == 0 && !c.change.empty()) {
            ASSERT_EQ(Select(database, "select ID from PEOPLE"),
                      (std::vector<std::string>{"3", "2", "1"}))
                << "the destination gives the rows back in another order";
        }
        std::vector<std::string> verify = {kCli, "verify"};
        verify.insert(verify.end(), common.begin(), common.end());
        EXPECT_EQ(testkit::RunProgram(verify, out, tmp.path()), c.status) << out;
        for (const std::string& text : c.shown)
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    }
}

TEST(VerifyCommand, RoundedValuesMissingMemosAndUnreadableRecordsAreToldApart) {
    struct Case {
        const char* what;
        // Kept apart so that a choice can be given to the copy and withheld from the verification,
        // as the second case does.
        std::vector<std::string> migrate_options, verify_options;
        std::vector<std::string> change;  // on the database after the migration
        int status;
        std::vector<std::string> shown;
    };
    // The hand-made column keeps two decimals, so 13.123457 arrives as 13.12 while 1.5 and 2.25
    // fit: one row differs and two are equal. In the second case all three records have a memo, so
    // none can be read and none is compared. The third repeats the choice for verify, and the
    // NULLs then agree on both sides.
    const Case cases[] = {
        {"a column made by hand that rounds",
         {},
         {},
         {"drop table RATES", "create table RATES (ID INTEGER, RATE NUMERIC(9,2), NOTE BLOB)",
          "insert into RATES values (1, 13.123457, 'one')",
          "insert into RATES values (2, 1.5, 'two')",
          "insert into RATES values (3, 2.25, 'three')"},
         1,
         {"row 1 (key \"13.123457\",\"one\"): RATE: rounded: 13.123457 became 13.12\n",
          "2 rows equal, 1 different, 0 missing"}},
        {"a missing memo file without a choice",
         {"--missing-memos=null"},
         {},
         {},
         1,
         {"go on with --missing-memos=null",
          "source records that cannot be read (not compared): 1 2 3\n",
          "0 rows equal, 0 different, 0 missing, 3 unreadable in the source"}},
        {"a missing memo file, its fields NULL as migrate copied them",
         {"--missing-memos=null"},
         {"--missing-memos=null"},
         {},
         0,
         {"3 rows equal, 0 different, 0 missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir tmp("dorvask-verify");
        testkit::DbfWriter dbf(
            {0xF5, 0xC9, 0, {{"ID", 'N', 5}, {"RATE", 'N', 10, 6}, {"NOTE", 'M', 10}}});
        dbf.Add({"1", "13.123457", "one"});
        dbf.Add({"2", "1.5", "two"});
        dbf.Add({"3", "2.25", "three"});
        std::filesystem::create_directories(tmp / "source");
        dbf.Write(tmp / "source" / "RATES.DBF");
        // The memo file is removed for exactly the cases that pass options to migrate, so a new
        // case with some other migrate option would lose its memos too. It has to go before
        // migrate runs.
        if (!c.migrate_options.empty()) std::filesystem::remove(tmp / "source" / "RATES.FPT");
        const std::vector<std::string> common = {"--source",   (tmp / "source").string(),
                                                 "--database", (tmp / "dest.fdb").string(),
                                                 "--ini",      (tmp / "m.ini").string()};
        std::vector<std::string> migrate = {
            kCli, "migrate", "--create", "--charset", "UTF8", "--sql", (tmp / "m.sql").string()};
        migrate.insert(migrate.end(), common.begin(), common.end());
        migrate.insert(migrate.end(), c.migrate_options.begin(), c.migrate_options.end());
        std::string out;
        // The migration's own status is not what is tested here: 0 and 1 both let the test go on,
        // and a higher one ends it.
        ASSERT_LE(testkit::RunProgram(migrate, out, tmp.path()), 1) << out;
        for (const std::string& statement : c.change)  // a new table is used once committed
            Execute((tmp / "dest.fdb").string(), {statement});

        std::vector<std::string> verify = {kCli, "verify"};
        verify.insert(verify.end(), common.begin(), common.end());
        verify.insert(verify.end(), c.verify_options.begin(), c.verify_options.end());
        EXPECT_EQ(testkit::RunProgram(verify, out, tmp.path()), c.status) << out;
        for (const std::string& text : c.shown)
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        // In the second case the destination holds three rows and no source record can be read.
        // Those rows must still not be reported as additions.
        EXPECT_EQ(out.find("have no source record"), std::string::npos) << out;
    }
}

TEST(VerifyCommand, RecordsAMissingMemoFileLeavesUnreadableKeepTheirOwnRows) {
    // A keyed table whose memo file went after migrate copied it with those fields NULL:
    // verify without the choice cannot read records 1 and 3, and must not pair record 2
    // with record 1's row.
    testkit::TempDir tmp("dorvask-verify");
    testkit::PxTableSpec spec;
    spec.fields = {{"ID", source::paradox::kLong}, {"NOTE", source::paradox::kMemo, 10}};
    // The first field, ID, is the key, unlike in the tables of the tests above.
    spec.key_fields = 1;
    std::filesystem::create_directories(tmp / "source");
    // Records 1 and 3 have notes of 300 characters, far beyond the field's 10, and depend on the
    // memo file. Record 2 has a NULL note and stays readable without it.
    testkit::WriteParadoxTable(
        tmp / "source" / "M.DB", spec,
        {{testkit::PxCell::Int(1), testkit::PxCell::Text(std::string(300, 'a'))},
         {testkit::PxCell::Int(2), testkit::PxCell::Null()},
         {testkit::PxCell::Int(3), testkit::PxCell::Text(std::string(300, 'c'))}});
    // Removed before migrate runs, which brings its --missing-memos=null choice into play for
    // records 1 and 3.
    std::filesystem::remove(tmp / "source" / "M.MB");
    const std::vector<std::string> common = {"--source",   (tmp / "source").string(),
                                             "--database", (tmp / "dest.fdb").string(),
                                             "--ini",      (tmp / "m.ini").string()};
    std::vector<std::string> migrate = {
        kCli, "migrate", "--create", "--missing-memos=null", "--sql", (tmp / "m.sql").string()};
    migrate.insert(migrate.end(), common.begin(), common.end());
    std::string out;
    ASSERT_LE(testkit::RunProgram(migrate, out, tmp.path()), 1) << out;
    // Makes sure that all three rows arrived, so that the counts below tell how verify pairs them
    // and not what the copy left out.
    ASSERT_EQ(Select((tmp / "dest.fdb").string(), "select count(*) from M"),
              std::vector<std::string>{"3"});

    std::vector<std::string> verify = {kCli, "verify"};
    verify.insert(verify.end(), common.begin(), common.end());
    EXPECT_EQ(testkit::RunProgram(verify, out, tmp.path()), 1) << out;
    // One equal and two unreadable make up the three records. Had record 2 been compared with the
    // row of record 1, their IDs would differ and it could not count as equal.
    for (const char* shown : {"source records that cannot be read (not compared): 1 3\n",
                              "1 rows equal, 0 different, 0 missing, 2 unreadable in the source"})
        EXPECT_NE(out.find(shown), std::string::npos) << shown << "\n" << out;
    // The rows of records 1 and 3 are in the destination without a readable record to match, and
    // must not be taken for additions.
    EXPECT_EQ(out.find("have no source record"), std::string::npos) << out;
}

TEST(VerifyCommand, ARecordTheSourceCannotReadIsNoMissingRow) {
    testkit::TempDir tmp("dorvask-verify");
    testkit::DbfWriter dbf({0x03, 0xC9, 0, {{"ID", 'N', 5}, {"DAY", 'D', 8}}});
    dbf.Add({"1", "20240301"});
    dbf.Add({"2", "20241345"});  // month 13: no date
    dbf.Add({"3", "20240302"});
    std::filesystem::create_directories(tmp / "source");
    dbf.Write(tmp / "source" / "DAYS.DBF");
    const std::vector<std::string> common = {"--source",   (tmp / "source").string(),
                                             "--database", (tmp / "dest.fdb").string(),
                                             "--ini",      (tmp / "m.ini").string()};
    struct Case {
        const char* bad_values;
        int status;
        // With "fail" record 2 is set apart: 2 equal and 1 unreadable. With "null" its date is
        // NULL on both sides and all 3 are equal. The line break that ends the second text shows
        // that no unreadable count follows.
        const char* shown;
    } cases[] = {
        {"fail", 1, "2 rows equal, 0 different, 0 missing, 1 unreadable in the source"},
        {"null", 0, "3 rows equal, 0 different, 0 missing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad_values);
        // Both rounds share one folder. Without these two removals the second would meet the first
        // one's database, and the DAYS.TXT found at the end could be a leftover. In the first
        // round there is nothing to remove, which is no error.
        std::filesystem::remove(tmp / "dest.fdb");
        std::filesystem::remove(tmp / "DAYS.TXT");
        std::vector<std::string> migrate = {kCli,
                                            "migrate",
                                            "--create",
                                            "--sql",
                                            (tmp / "m.sql").string(),
                                            std::string("--bad-values=") + c.bad_values};
        migrate.insert(migrate.end(), common.begin(), common.end());
        std::string out;
        ASSERT_LE(testkit::RunProgram(migrate, out, tmp.path()), 1) << out;
        // verify is given the same choice as migrate, since it reads the source again and has to
        // treat the bad date in the same way.
        std::vector<std::string> verify = {kCli, "verify",
                                           std::string("--bad-values=") + c.bad_values};
        verify.insert(verify.end(), common.begin(), common.end());
        EXPECT_EQ(testkit::RunProgram(verify, out, tmp.path()), c.status) << out;
        EXPECT_NE(out.find(c.shown), std::string::npos) << out;
        // Expected in both rounds: a record whose bad value became NULL is still listed.
        EXPECT_TRUE(std::filesystem::exists(tmp / "DAYS.TXT"))
            << "the error file naming the record, in the folder the migration ran in";
        if (c.status == 1) {
            EXPECT_NE(out.find("source records that cannot be read (not compared): 2\n"),
                      std::string::npos)
                << out;
        }
    }
}

TEST(VerifyCommand, TablesAreReadInTheCodePagesTheDescriptionFileChose) {
    // Windows-1251 text under a header that says DOS 866, the table's code page chosen on the
    // Tables page and kept in the description file as the wizard writes it.
    testkit::TempDir tmp("dorvask-verify");
    testkit::DbfWriter dbf({0x03, 0x65, 0, {{"ID", 'N', 5}, {"NAME", 'C', 10}}});
    dbf.Add({"1", "\xCF\xF0\xE8\xE2\xE5\xF2"});  // Привет in cp1251
    std::filesystem::create_directories(tmp / "source");
    dbf.Write(tmp / "source" / "NOTES.DBF");
    // Written before the first run, as both commands take the code page from it through --ini. The
    // value after Table0= is itself a pair, the table's file name and its code page.
    testkit::WriteFile(tmp / "m.ini",
                       "[CodePages]\r\nSource=\r\nTable0=NOTES.DBF=1251\r\nTable1=\r\n");
    const std::vector<std::string> common = {"--source",   (tmp / "source").string(),
                                             "--database", (tmp / "dest.fdb").string(),
                                             "--ini",      (tmp / "m.ini").string()};
    std::vector<std::string> migrate = {kCli,   "migrate",  "--create", "--charset",
                                        "UTF8", "--verify", "--sql",    (tmp / "m.sql").string()};
    migrate.insert(migrate.end(), common.begin(), common.end());
    std::string out;
    EXPECT_EQ(testkit::RunProgram(migrate, out, tmp.path()), 0) << out;
    // A check by verify alone would not do: if both commands read the table in the wrong page,
    // their texts would still agree. The name is trimmed because the column may pad it with
    // blanks.
    ASSERT_EQ(Select((tmp / "dest.fdb").string(), "select trim(NAME) from NOTES"),
              std::vector<std::string>{"Привет"});
    std::vector<std::string> verify = {kCli, "verify"};
    verify.insert(verify.end(), common.begin(), common.end());
    EXPECT_EQ(testkit::RunProgram(verify, out, tmp.path()), 0) << out;
    EXPECT_NE(out.find("1 tables: 1 rows equal, 0 different, 0 missing"), std::string::npos) << out;
}

// With --verify one run prints two summaries, that of the copy and that of the comparison, and its
// status covers both. No separate verify command is run here.
TEST(VerifyCommand, MigrateVerifiesAfterTheCopy) {
    testkit::TempDir tmp("dorvask-verify");
    std::vector<std::string> migrate = {kCli,       "migrate", "--create",
                                        "--verify", "--sql",   (tmp / "m.sql").string()};
    const std::vector<std::string> common = WritePeople(tmp);
    migrate.insert(migrate.end(), common.begin(), common.end());
    std::string out;
    EXPECT_EQ(testkit::RunProgram(migrate, out, tmp.path()), 0) << out;
    EXPECT_NE(out.find("1 tables: 3 records read, 3 inserted, 0 failed"), std::string::npos) << out;
    EXPECT_NE(out.find("1 tables: 3 rows equal, 0 different, 0 missing"), std::string::npos) << out;
}

}  // namespace
}  // namespace dorvask::testing
