// The "Create" and "Check" buttons against a real Firebird.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "dest_test_env.h"

namespace dorvask::dest::testing {
namespace {

class OperationsTest : public DestTest {};

// The number isql prints after a column label in list mode, or -1.
long ListedNumber(const std::string& output, const std::string& label) {
    std::size_t at = output.find(label);
    if (at == std::string::npos) return -1;
    return std::strtol(output.c_str() + at + label.size(), nullptr, 10);
}

std::string ListedText(const std::string& output, const std::string& label) {
    std::size_t at = output.find(label);
    if (at == std::string::npos) return {};
    std::size_t begin = output.find_first_not_of(' ', at + label.size());
    return output.substr(begin, output.find_first_of(" \n", begin) - begin);
}

TEST_P(OperationsTest, CreateMakesTheDatabaseAsAsked) {
    struct Case {
        const char* page_size;
        int dialect;
        const char* charset;
    };
    const Case cases[] = {{"8192", 3, "WIN1251"}, {"4096", 1, "UTF8"}, {"16384", 3, ""}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page_size) + " " + c.charset);
        DestinationSettings s = Settings("new" + std::to_string(n++) + ".fdb", c.charset);
        s.page_size = c.page_size;
        s.dialect = c.dialect;
        Database db;
        CreateResult result = CreateDestination(db, s);
        EXPECT_TRUE(result.created);
        EXPECT_EQ(result.message, "Database " + s.database + " is created");
        EXPECT_TRUE(db.Connected()) << "the new database stays connected";
        db.Close();

        std::string out = RunIsql(s.database, Password(),
                                  "SET LIST ON;\n"
                                  "SELECT MON$PAGE_SIZE, MON$SQL_DIALECT FROM MON$DATABASE;\n"
                                  "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE;\n");
        EXPECT_EQ(ListedNumber(out, "MON$PAGE_SIZE"), std::stol(c.page_size)) << out;
        EXPECT_EQ(ListedNumber(out, "MON$SQL_DIALECT"), c.dialect) << out;
        EXPECT_EQ(ListedText(out, "RDB$CHARACTER_SET_NAME"), *c.charset ? c.charset : "NONE")
            << out;
    }
}

TEST_P(OperationsTest, APageSizeFirebirdDoesNotMakeIsRefused) {
    for (const char* page_size : {"1024", "2048", "1000", "4096 DEFAULT CHARACTER SET NONE"}) {
        SCOPED_TRACE(page_size);
        DestinationSettings s = Settings("odd.fdb");
        s.page_size = page_size;
        Database db;
        const CreateResult result = CreateDestination(db, s);
        EXPECT_FALSE(result.created);
        EXPECT_EQ(result.message, "Page size " + std::string(page_size) +
                                      " is not one Firebird 3 makes: choose 4096, 8192 or 16384");
        EXPECT_FALSE(db.Connected());
        EXPECT_FALSE(std::filesystem::exists(dir_ / "odd.fdb"));
    }
}

TEST_P(OperationsTest, ExistingFileIsNeverOverwritten) {
    testkit::WriteFile(dir_ / "taken.fdb", "not a database");
    DestinationSettings s = Settings("taken.fdb");
    Database db;
    if (OnServer()) {
        // The name is no local file here: the server itself refuses.
        EXPECT_THROW(CreateDestination(db, s), DatabaseError);
    } else {
        CreateResult result = CreateDestination(db, s);
        EXPECT_FALSE(result.created);
        EXPECT_EQ(result.message, "File " + s.database + " already exists");
    }
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(testkit::ReadFile(dir_ / "taken.fdb"), "not a database");
}

// The connection of an earlier step is closed before another database is made; a folder that
// does not exist is named before the engine is asked; the server's own refusals raise.
TEST_P(OperationsTest, CreateTakesAnOpenConnectionAndRaisesServerErrors) {
    Database db;
    ASSERT_TRUE(CreateDestination(db, Settings("first.fdb")).created);
    const DestinationSettings second = Settings("second.fdb");
    EXPECT_TRUE(CreateDestination(db, second).created);
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.DBName, second.database);
    db.Close();

    DestinationSettings bad = Settings("bad.fdb");
    bad.charset = "NO_SUCH_SET";
    EXPECT_THROW(CreateDestination(db, bad), DatabaseError);
    DestinationSettings nowhere = Settings("no/such/folder/x.fdb");
    if (OnServer()) {
        EXPECT_THROW(CreateDestination(db, nowhere), DatabaseError);
    } else {
        const CreateResult result = CreateDestination(db, nowhere);
        EXPECT_FALSE(result.created);
        EXPECT_NE(result.message.find("does not exist"), std::string::npos) << result.message;
    }
    EXPECT_FALSE(db.Connected());
}

TEST_P(OperationsTest, PasswordWithQuotes) {
    const std::string password = "it's 'quoted'";
    DestinationSettings s = Settings("quoted.fdb");
    if (OnServer()) {
        // A user of the private server with such a password, allowed to create databases.
        DestinationSettings admin = NewDatabase("admin.fdb");
        Database db;
        Transaction tr(db);
        Query q(db, tr);
        SetDestinationParams(db, admin);
        db.Open();
        tr.Start();
        q.SetText("CREATE OR ALTER USER DORVASK_QUOTE PASSWORD " + QuotedSqlText(password));
        q.Execute();
        q.SetText("GRANT CREATE DATABASE TO USER DORVASK_QUOTE");
        q.Execute();
        tr.Commit();
        s.user = "DORVASK_QUOTE";
    }
    s.password = password;
    Database db;
    CreateResult created = CreateDestination(db, s);
    EXPECT_TRUE(created.created) << created.message;
    db.Close();
    CheckResult check = CheckDestination(db, s);
    EXPECT_TRUE(check.ok) << check.message;
    EXPECT_EQ(check.message, "OK!");
    if (OnServer()) {
        s.password = "it's";
        EXPECT_FALSE(CheckDestination(db, s).ok);
    }
}

TEST_P(OperationsTest, CheckAnswersOkOrTheServersOwnError) {
    DestinationSettings s = NewDatabase("check.fdb", "WIN1251");
    s.charset = "WIN1251";
    Database db;
    CheckResult ok = CheckDestination(db, s);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, "OK!");
    EXPECT_FALSE(db.Connected());

    DestinationSettings missing = Settings("missing.fdb");
    CheckResult gone = CheckDestination(db, missing);
    EXPECT_FALSE(gone.ok);
    EXPECT_NE(gone.message.find("I/O error"), std::string::npos) << gone.message;
    EXPECT_NE(gone.message.find("missing.fdb"), std::string::npos) << gone.message;
    EXPECT_FALSE(db.Connected());
    try {  // the very text the client library gives
        db.Open();
        FAIL() << "opened a missing database";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(gone.message, e.what());
    }

    if (OnServer()) {
        s.password = "wrong-password";
        CheckResult denied = CheckDestination(db, s);
        EXPECT_FALSE(denied.ok);
        EXPECT_NE(denied.message.find("Your user name and password are not defined"),
                  std::string::npos)
            << denied.message;
        EXPECT_FALSE(db.Connected());
    }
}

DORVASK_DEST_INSTANTIATE(OperationsTest);

}  // namespace
}  // namespace dorvask::dest::testing

namespace dorvask::dest::testing {
namespace {

TEST(SameDatabase, OneDatabaseReachedTheSameWay) {
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::string a, b;
        bool same;
    };
    for (const Case& c : {
             Case{here + "/d.fdb", here + "/./sub/../d.fdb", true},
             Case{"d.fdb", here + "/d.fdb", true},
             Case{here + "/d.fdb", here + "/e.fdb", false},
             Case{"Server:/db/d.fdb", "server/3050:/db/./d.fdb", true},
             Case{"server:/db/d.fdb", "server/3051:/db/d.fdb", false},
             Case{"server:/db/d.fdb", "other:/db/d.fdb", false},
             Case{"localhost:" + here + "/d.fdb", here + "/d.fdb", false},
             Case{"", "", false},
         }) {
        EXPECT_EQ(SameDatabase(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameDatabase(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace dorvask::dest::testing
