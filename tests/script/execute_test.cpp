// Running scripts on a real embedded Firebird database.

#include <gtest/gtest.h>

#include "creating_fixture.h"
#include "dest/catalog.h"
#include "dest/database.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "script/creating_page.h"
#include "testkit/fixtures.h"
#include "testkit/scripted_host.h"

namespace dorvask {
namespace {

struct ScriptFixture : CreatingFixture {
    testkit::TempDir dir{"dorvask-script"};

    ScriptFixture() {
        dest::DestinationSettings s;
        s.database = (dir / "script.fdb").string();
        s.charset = "WIN1251";
        dest::CreateDestination(database, s);
        dest::SetDestinationParams(database, s);  // closed again, as after leaving page 0
    }
    std::vector<std::string> Column0(const std::string& sql) {
        if (!database.Connected()) database.Open();
        if (!transaction.Active()) transaction.Start();
        std::vector<std::string> out;
        query.Close();
        query.SetText(sql);
        for (query.Execute(); !query.Eof(); query.Next())
            out.push_back(query.FieldAsText(0));
        query.Close();
        return out;
    }
};

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST(ExecuteScript, TheWorkedExampleCreatesItsObjects) {
    ScriptFixture f;
    f.page.memSQL.SetText(
        "CREATE DOMAIN D_CUST_NO AS INTEGER;\r\n\r\nCREATE DOMAIN D_NAME AS CHAR ( 30);\r\n\r\n"
        "CREATE TABLE CUSTOMER (\r\n  CUST_NO D_CUST_NO NOT NULL,\r\n  NAME D_NAME,\r\n"
        "  CONSTRAINT PK_CUSTOMER PRIMARY KEY  ( CUST_NO)\r\n  );\r\n\r\n"
        "CREATE UNIQUE INDEX BYNAME ON CUSTOMER ( NAME);\r\n\r\n");
    f.page.btnExecScriptClick();
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"4 SQL scripts executed"});
    EXPECT_FALSE(f.transaction.Active());
    std::vector<std::string> names;
    for (const std::string& s :
         f.Column0("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where "
                   "RDB$RELATION_NAME='CUSTOMER' order by RDB$FIELD_POSITION")) {
        names.push_back(Trimmed(s));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"CUST_NO", "NAME"}));
    auto source =
        f.Column0("select RDB$FIELD_SOURCE from RDB$RELATION_FIELDS where RDB$FIELD_NAME='NAME'");
    ASSERT_EQ(source.size(), 1u);
    EXPECT_EQ(Trimmed(source[0]), "D_NAME");
    auto unique =
        f.Column0("select RDB$UNIQUE_FLAG from RDB$INDICES where RDB$INDEX_NAME='BYNAME'");
    EXPECT_EQ(unique, std::vector<std::string>{"1"});
    auto pk = f.Column0(
        "select RDB$CONSTRAINT_TYPE from RDB$RELATION_CONSTRAINTS where "
        "RDB$CONSTRAINT_NAME='PK_CUSTOMER'");
    ASSERT_EQ(pk.size(), 1u);
    EXPECT_EQ(Trimmed(pk[0]), "PRIMARY KEY");
}

TEST(ExecuteScript, AFailingStatementIsShownAndTheOthersAreCommitted) {
    ScriptFixture f;
    f.page.memSQL.SetText(
        "CREATE TABLE T1 (A INTEGER);\r\nCREATE TABLE T1 (B INTEGER);\r\nCREATE TABLE T3 (A "
        "INTEGER);\r\nCREATE TABLE NEVER (A INTEGER)");
    f.page.btnExecScriptClick();
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_NE(f.host.messages[0].find("T1"), std::string::npos) << f.host.messages[0];
    EXPECT_EQ(f.host.messages[1], "2 SQL scripts executed");
    std::vector<std::string> tables;
    f.transaction.Start();
    dest::ListDestinationTables(f.query, tables);
    EXPECT_EQ(tables, (std::vector<std::string>{"T1", "T3"}))
        << "the text after the last ; is never run";
}

TEST(ExecuteScript, SplitsAtEverySemicolonEvenInsideText) {
    ScriptFixture f;
    f.database.Open();
    EXPECT_EQ(f.page.ExecuteScript("no statement here"), 0);
    EXPECT_EQ(f.host.messages.back(), "0 SQL scripts executed");
    f.page.ExecuteScript("CREATE TABLE Q (A VARCHAR(5) DEFAULT 'a;b');");
    ASSERT_GE(f.host.messages.size(), 3u);
    EXPECT_EQ(f.host.messages.back(), "0 SQL scripts executed") << "both pieces fail";
}

TEST(ExecuteScript, ExecuteOneSendsTheWholeScriptAsOneStatement) {
    ScriptFixture f;
    f.page.memSQL.SetText("CREATE TABLE ONE (A INTEGER)");
    f.page.btnExecSQLClick();
    std::vector<std::string> tables;
    f.transaction.Start();
    dest::ListDestinationTables(f.query, tables);
    EXPECT_EQ(tables, std::vector<std::string>{"ONE"});
    f.transaction.Commit();
    f.page.memSQL.SetText("CREATE TABLE TWO (A INTEGER);\r\nCREATE TABLE THREE (A INTEGER);");
    EXPECT_THROW(f.page.btnExecSQLClick(), std::exception);
}

TEST(ScriptItems, EachStatementIsNamedByWhatItCreates) {
    const std::pair<const char*, const char*> cases[] = {
        {"\r\n\r\nCREATE DOMAIN D_NAME AS CHAR ( 30);", "Domain D_NAME"},
        {"CREATE TABLE CUSTOMER (\r\n  A INTEGER\r\n  );", "Table CUSTOMER"},
        {"create unique desc index BYNAME on T ( A);", "Index BYNAME"},
        {"CREATE INDEX IX(A);", "Index IX"},
        {"CREATE VIEW V AS SELECT 1 FROM T;", "CREATE VIEW V AS SELECT 1 FROM T;"},
        {"\r\nGRANT ALL ON T TO PUBLIC;\r\n", "GRANT ALL ON T TO PUBLIC;"},
        {"  ;", ";"},
    };
    for (const auto& [statement, item] : cases)
        EXPECT_EQ(ScriptItemName(statement), item) << statement;
    EXPECT_EQ(SplitStatements("A;\r\nB;C"), (std::vector<std::string>{"A;", "\r\nB;"}));
}

TEST(ExecuteScript, ExecuteSelectedRunsTheCheckedItemsAfterOneQuestion) {
    ScriptFixture f;
    f.page.memSQL.SetText(
        "CREATE TABLE T1 (A INTEGER);\r\n\r\nCREATE TABLE T2 (A INTEGER);\r\n\r\n"
        "CREATE TABLE T3 (A INTEGER);\r\nCREATE TABLE T2 (B INTEGER);\r\n");
    for (const char* item : {"Table T1", "Table T2", "Table T3", "Table T2"})
        f.page.chkListSQL.Items.push_back({item, true, true});
    f.page.chkListSQL.Items[1].Checked = false;

    // No: nothing runs.
    f.host.answers = {false};
    f.page.btnExecuteSelectedSQLsClick();
    EXPECT_EQ(f.host.questions,
              std::vector<std::string>{"Execute the 3 checked statements of the script?"});
    EXPECT_TRUE(f.host.messages.empty());

    // Yes: the checked statements in one run, counted as the whole script is; the second
    // CREATE TABLE T2 fails, as T2 exists by then, and is shown.
    f.page.chkListSQL.Items[1].Checked = true;
    f.page.chkListSQL.Items[2].Checked = false;
    f.page.btnExecuteSelectedSQLsClick();
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_NE(f.host.messages[0].find("T2"), std::string::npos) << f.host.messages[0];
    EXPECT_EQ(f.host.messages[1], "2 SQL scripts executed");
    std::vector<std::string> tables;
    f.transaction.Start();
    dest::ListDestinationTables(f.query, tables);
    EXPECT_EQ(tables, (std::vector<std::string>{"T1", "T2"}));
    f.transaction.Commit();

    // A script edited away from its items, or nothing checked: a warning, nothing runs.
    const std::size_t questions = f.host.questions.size();
    f.page.memSQL.SetText("CREATE TABLE T9 (A INTEGER);");
    f.page.btnExecuteSelectedSQLsClick();
    f.page.btnClearScriptClick();
    f.page.btnExecuteSelectedSQLsClick();
    EXPECT_EQ(f.host.questions.size(), questions);
    ASSERT_EQ(f.host.messages.size(), 4u);
    EXPECT_EQ(f.host.messages[2],
              "The script does not match its item list: generate or load the script again");
}

TEST(ExecuteScript, ALoadedScriptGetsItsItemsAndRunsAgain) {
    ScriptFixture f;
    testkit::WriteFile(f.dir / "saved.sql",
                       "CREATE DOMAIN D_A AS INTEGER;\r\n\r\nCREATE TABLE T1 (\r\n  A D_A\r\n  "
                       ");\r\n\r\nCREATE INDEX BYA ON T1 ( A);\r\n\r\n");
    f.host.files = {(f.dir / "saved.sql").string()};
    f.page.btnLoadScriptClick();
    EXPECT_EQ(f.dialog.FileName, (f.dir / "saved.sql").string());
    ASSERT_EQ(f.page.memSQL.Lines.size(), 8u);
    EXPECT_EQ(f.page.memSQL.Lines[0], "CREATE DOMAIN D_A AS INTEGER;");
    std::vector<std::string> items;
    for (const CheckListItem& item : f.page.chkListSQL.Items) {
        EXPECT_TRUE(item.Checked && item.Enabled);
        items.push_back(item.Text);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Domain D_A", "Table T1", "Index BYA"}));
    f.page.btnExecuteSelectedSQLsClick();
    EXPECT_EQ(f.host.messages.back(), "3 SQL scripts executed");

    // A cancelled dialog keeps the script.
    f.page.btnLoadScriptClick();
    EXPECT_EQ(f.page.chkListSQL.Items.size(), 3u);
}

}  // namespace
}  // namespace dorvask
