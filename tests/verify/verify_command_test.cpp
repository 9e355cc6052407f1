// dorvask-cli verify after a migration: intact data passes, and a row changed, deleted or
// added in the destination is named.

#include <gtest/gtest.h>

#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"
#include "testkit/run_program.h"

namespace dorvask::testing {
namespace {

const std::string kCli = DORVASK_BINARY_DIR "/src/app/dorvask-cli";

// Runs statements on an embedded database and lets it go again.
void Execute(const std::string& database, const std::vector<std::string>& statements) {
    dest::Database db;
    db.DBName = database;
    db.DBParams = {"user_name=SYSDBA", "password=", "sql_dialect=3", "lc_ctype=UTF8"};
    db.Open();
    {
        dest::Transaction tr(db);
        dest::Query q(db, tr);
        tr.Start();
        for (const std::string& s : statements) {
            q.SetText(s);
            q.Execute();
            q.Close();
        }
        tr.Commit();
    }
    db.Close();
}

// Three records of a dBase table, one with Cyrillic text; the options that name it, the
// destination dest.fdb and the description file m.ini for migrate and verify.
std::vector<std::string> WritePeople(const testkit::TempDir& tmp) {
    testkit::DbfWriter dbf(
        {0x03, 0xC9, 0, {{"ID", 'N', 5}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}}});
    dbf.Add({"1", "\xCF\xF0\xE8\xE2\xE5\xF2", "10.00"});  // cp1251
    dbf.Add({"2", "Boris", "20.50"});
    dbf.Add({"3", "Vera", "0.25"});
    std::filesystem::create_directories(tmp / "source");
    dbf.Write(tmp / "source" / "PEOPLE.DBF");
    return {"--source", (tmp / "source").string(), "--database", (tmp / "dest.fdb").string(),
            "--ini",    (tmp / "m.ini").string()};
}

TEST(VerifyCommand, PassesIntactDataAndNamesWhatChanged) {
    struct Case {
        const char* what;
        std::vector<std::string> change;
        int status;
        std::vector<std::string> shown;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir tmp("dorvask-verify");
        const std::vector<std::string> common = WritePeople(tmp);
        const std::string database = (tmp / "dest.fdb").string();
        std::vector<std::string> migrate = {
            kCli, "migrate", "--create", "--charset", "UTF8", "--sql", (tmp / "m.sql").string()};
        migrate.insert(migrate.end(), common.begin(), common.end());
        std::string out;
        ASSERT_EQ(testkit::RunProgram(migrate, out), 0) << out;

        Execute(database, c.change);
        std::vector<std::string> verify = {kCli, "verify"};
        verify.insert(verify.end(), common.begin(), common.end());
        EXPECT_EQ(testkit::RunProgram(verify, out), c.status) << out;
        for (const std::string& text : c.shown)
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    }
}

TEST(VerifyCommand, MigrateVerifiesAfterTheCopy) {
    testkit::TempDir tmp("dorvask-verify");
    std::vector<std::string> migrate = {kCli,       "migrate", "--create",
                                        "--verify", "--sql",   (tmp / "m.sql").string()};
    const std::vector<std::string> common = WritePeople(tmp);
    migrate.insert(migrate.end(), common.begin(), common.end());
    std::string out;
    EXPECT_EQ(testkit::RunProgram(migrate, out), 0) << out;
    EXPECT_NE(out.find("1 tables: 3 records read, 3 inserted, 0 failed"), std::string::npos) << out;
    EXPECT_NE(out.find("1 tables: 3 rows equal, 0 different, 0 missing"), std::string::npos) << out;
}

}  // namespace
}  // namespace dorvask::testing
