// Running scripts on a real embedded Firebird database.

#include <gtest/gtest.h>

#include "creating_fixture.h"
#include "dest/catalog.h"
#include "dest/database.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/identifiers.h"
#include "model/types.h"
#include "script/creating_page.h"
#include "testkit/fixtures.h"
#include "testkit/scripted_host.h"

namespace dorvask {
namespace {

// Firebird pads the names in its system tables with blanks up to the column's width, so they are
// cut before comparing. A string of blanks alone becomes empty.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST(ExecuteScript, TheWorkedExampleCreatesItsObjects) {
    ScriptFixture f;
    // The text is set by hand, so this test does not depend on the generator and the item list
    // stays empty; running the whole script does not need it.
    f.page.memSQL.SetText(
        "CREATE DOMAIN D_CUST_NO AS INTEGER;\r\n\r\nCREATE DOMAIN D_NAME AS CHAR ( 30);\r\n\r\n"
        "CREATE TABLE CUSTOMER (\r\n  CUST_NO D_CUST_NO NOT NULL,\r\n  NAME D_NAME,\r\n"
        "  CONSTRAINT PK_CUSTOMER PRIMARY KEY  ( CUST_NO)\r\n  );\r\n\r\n"
        "CREATE UNIQUE INDEX BYNAME ON CUSTOMER ( NAME);\r\n\r\n");
    f.page.btnExecScriptClick();
    // Two domains, one table and one index make 4. A failing statement would put a message of its
    // own before the count, so comparing the whole list also shows that none failed.
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"4 SQL scripts executed"});
    // The run ends its own transaction, and Column0 then starts a new one that sees the committed
    // objects.
    EXPECT_FALSE(f.transaction.Active());
    std::vector<std::string> names;
    for (const std::string& s :
         f.Column0("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where "
                   "RDB$RELATION_NAME='CUSTOMER' order by RDB$FIELD_POSITION")) {
        names.push_back(Trimmed(s));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"CUST_NO", "NAME"}));
    // RDB$FIELD_SOURCE holds the domain a column is based on. A column declared with a plain type
    // would show a generated RDB$ name here instead of D_NAME.
    auto source =
        f.Column0("select RDB$FIELD_SOURCE from RDB$RELATION_FIELDS where RDB$FIELD_NAME='NAME'");
    ASSERT_EQ(source.size(), 1u);
    EXPECT_EQ(Trimmed(source[0]), "D_NAME");
    // Firebird stores 1 in this flag for a unique index.
    auto unique =
        f.Column0("select RDB$UNIQUE_FLAG from RDB$INDICES where RDB$INDEX_NAME='BYNAME'");
    EXPECT_EQ(unique, std::vector<std::string>{"1"});
    auto pk = f.Column0(
        "select RDB$CONSTRAINT_TYPE from RDB$RELATION_CONSTRAINTS where "
        "RDB$CONSTRAINT_NAME='PK_CUSTOMER'");
    ASSERT_EQ(pk.size(), 1u);
    EXPECT_EQ(Trimmed(pk[0]), "PRIMARY KEY");
}

// Every word the Firebird 3 parser knows as a keyword, reserved or not.
// clang-format off
constexpr const char* kServerKeywords[] = {
    "ABS", "ABSOLUTE", "ACCENT", "ACOS", "ACOSH", "ACTION", "ACTIVE", "ADD", "ADMIN", "AFTER",
    "ALL", "ALTER", "ALWAYS", "AND", "ANY", "AS", "ASC", "ASCENDING", "ASCII_CHAR", "ASCII_VAL",
    "ASIN", "ASINH", "AT", "ATAN", "ATAN2", "ATANH", "AUTO", "AUTONOMOUS", "AVG", "BACKUP",
    "BEFORE", "BEGIN", "BETWEEN", "BIGINT", "BIN_AND", "BIN_NOT", "BIN_OR", "BIN_SHL", "BIN_SHR",
    "BIN_XOR", "BIT_LENGTH", "BLOB", "BLOCK", "BODY", "BOOLEAN", "BOTH", "BREAK", "BY", "CALLER",
    "CASCADE", "CASE", "CAST", "CEIL", "CEILING", "CHAR", "CHAR_LENGTH", "CHAR_TO_UUID",
    "CHARACTER", "CHARACTER_LENGTH", "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLLATION",
    "COLUMN", "COMMENT", "COMMIT", "COMMITTED", "COMMON", "COMPUTED", "CONDITIONAL", "CONNECT",
    "CONSTRAINT", "CONTAINING", "CONTINUE", "CORR", "COS", "COSH", "COT", "COUNT", "COVAR_POP",
    "COVAR_SAMP", "CREATE", "CROSS", "CSTRING", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
    "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER",
    "CURSOR", "DATABASE", "DATA", "DATE", "DATEADD", "DATEDIFF", "DAY", "DDL", "DEC", "DECIMAL",
    "DECLARE", "DECODE", "DECRYPT", "DEFAULT", "DELETE", "DELETING", "DENSE_RANK", "DESC",
    "DESCENDING", "DESCRIPTOR", "DETERMINISTIC", "DIFFERENCE", "DISCONNECT", "DISTINCT", "DO",
    "DOMAIN", "DOUBLE", "DROP", "ELSE", "ENCRYPT", "END", "ENGINE", "ENTRY_POINT", "ESCAPE",
    "EXCEPTION", "EXECUTE", "EXISTS", "EXIT", "EXP", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
    "FILE", "FILTER", "FIRST", "FIRST_VALUE", "FIRSTNAME", "FLOAT", "FLOOR", "FOR", "FOREIGN",
    "FREE_IT", "FROM", "FULL", "FUNCTION", "GDSCODE", "GENERATED", "GENERATOR", "GEN_ID",
    "GEN_UUID", "GLOBAL", "GRANT", "GRANTED", "GROUP", "HASH", "HAVING", "HOUR", "IDENTITY", "IF",
    "IGNORE", "IIF", "IN", "INACTIVE", "INCREMENT", "INDEX", "INNER", "INPUT_TYPE", "INSENSITIVE",
    "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "LAG",
    "LAST", "LAST_VALUE", "LASTNAME", "LEAD", "LEADING", "LEAVE", "LEFT", "LENGTH", "LEVEL",
    "LIKE", "LIMBO", "LINGER", "LIST", "LN", "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LOG", "LOG10",
    "LONG", "LOWER", "LPAD", "MANUAL", "MAPPING", "MATCHED", "MATCHING", "MAX", "MAXVALUE",
    "MERGE", "MILLISECOND", "MIDDLENAME", "MIN", "MINUTE", "MINVALUE", "MOD", "MODULE_NAME",
    "MONTH", "NAME", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO", "NOT", "NTH_VALUE",
    "NULLIF", "NULL", "NULLS", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN",
    "OPTION", "OR", "ORDER", "OS_NAME", "OUTER", "OUTPUT_TYPE", "OVER", "OVERFLOW", "OVERLAY",
    "PACKAGE", "PAD", "PAGE", "PAGES", "PAGE_SIZE", "PARAMETER", "PARTITION", "PASSWORD", "PI",
    "PLACING", "PLAN", "PLUGIN", "POSITION", "POST_EVENT", "POWER", "PRECISION", "PRESERVE",
    "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE", "PROTECTED", "RAND", "RANK", "READ", "REAL",
    "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX", "REGR_AVGY",
    "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY",
    "RELATIVE", "RELEASE", "REPLACE", "REQUESTS", "RESERV", "RESERVING", "RESTART", "RESTRICT",
    "RETAIN", "RETURN", "RETURNING", "RETURNING_VALUES", "RETURNS", "REVERSE", "REVOKE", "RIGHT",
    "ROLE", "ROLLBACK", "ROUND", "ROW", "ROW_COUNT", "ROW_NUMBER", "ROWS", "RPAD", "SAVEPOINT",
    "SCALAR_ARRAY", "SCHEMA", "SCROLL", "SECOND", "SEGMENT", "SELECT", "SENSITIVE", "SEQUENCE",
    "SERVERWIDE", "SET", "SHADOW", "SHARED", "SIGN", "SIMILAR", "SIN", "SINGULAR", "SINH", "SIZE",
    "SKIP", "SMALLINT", "SNAPSHOT", "SOME", "SORT", "SOURCE", "SPACE", "SQLCODE", "SQLSTATE",
    "SQRT", "STABILITY", "START", "STARTING", "STARTS", "STATEMENT", "STATISTICS", "STDDEV_POP",
    "STDDEV_SAMP", "SUBSTRING", "SUB_TYPE", "SUM", "SUSPEND", "TABLE", "TAGS", "TAN", "TANH",
    "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEOUT", "TO", "TRAILING", "TRANSACTION",
    "TRIGGER", "TRIM", "TRUE", "TRUNC", "TRUSTED", "TWO_PHASE", "TYPE", "UNCOMMITTED", "UNDO",
    "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USAGE", "USER", "USING",
    "UUID_TO_CHAR", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE", "VARYING",
    "VIEW", "WAIT", "WEEK", "WEEKDAY", "WHEN", "WHERE", "WHILE", "WITH", "WORK", "WRITE", "YEAR",
    "YEARDAY",
};
// clang-format on

TEST(ExecuteScript, NoNameTheReservedWordRuleLeavesAloneIsRefused) {
    ScriptFixture f;
    std::string script;
    int columns = 0;
    for (const char* word : kServerKeywords) {
        // Skips the words the rule already catches. Each of the others is used bare, once as a
        // table and once as its column, so the server has to accept it in both places.
        if (IsReservedWord(word)) continue;
        script += "CREATE TABLE " + std::string(word) + " (" + word + " INTEGER);\r\n";
        ++columns;
    }
    // Guards against an empty test: if IsReservedWord said yes to everything, the script would be
    // empty and "0 SQL scripts executed" would still match below.
    ASSERT_GT(columns, 100);
    f.page.memSQL.SetText(script);
    f.page.btnExecScriptClick();
    // A refused word would both add an error message and lower the count, so this one comparison
    // covers the whole list.
    EXPECT_EQ(f.host.messages,
              std::vector<std::string>{std::to_string(columns) + " SQL scripts executed"});
}

TEST(ExecuteScript, NamesAndTypesThatUsedToBeRefusedAreCreated) {
    ScriptFixture f;
    f.tables.Add({"CASE.DB", "TCASE", true});
    // Fills a field of the one table; TableIndex keeps its default, and the column query below
    // shows that the fields land in TCASE.
    auto add = [&](const char* name, int type, std::uint16_t size, int no) {
        TFieldData field;
        field.NewName = name;
        field.FieldNo = no;
        field.FieldType = static_cast<std::uint8_t>(type);
        field.Size = size;
        field.DomainIndex = -1;
        f.fields.Add(field);
    };
    add("FROWS", ftString, 10, 1);
    add("F1", ftVarBytes, 16, 2);
    add("NOTES", ftMemo, 0, 3);
    // ODD has a type with no column to match. It is dropped from the table and named in a warning,
    // and the other three columns are still created.
    add("ODD", ftUnknown, 0, 4);
    TDomainData memo;
    // FieldType has to be set before the next call, which is given nothing else to derive the SQL
    // type from.
    memo.FieldType = ftMemo;
    DomainTypeFromFieldType(memo);
    memo.Name = "D_NOTES";
    memo.Checked = true;
    f.domains.Add(memo);
    // Field 2 is NOTES. The link is made here because the domain joins the list after the fields
    // do.
    f.fields[2].DomainIndex = 0;
    WarningList warnings;
    f.page.Warnings = &warnings;
    f.page.FillCreatingLists();
    f.page.btnGenerateAllClick();
    f.page.btnExecScriptClick();
    // One CREATE DOMAIN and one CREATE TABLE; nothing is sent for ODD.
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"2 SQL scripts executed"});
    std::vector<std::string> names;
    for (const std::string& s : f.Column0("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where "
                                          "RDB$RELATION_NAME='TCASE' order by RDB$FIELD_POSITION"))
        names.push_back(Trimmed(s));
    EXPECT_EQ(names, (std::vector<std::string>{"FROWS", "F1", "NOTES"}));
    // Subtype 1 is Firebird's text BLOB; a binary one would give 0, so this tells whether the memo
    // kept its nature as text.
    EXPECT_EQ(f.Column0("select RDB$FIELD_SUB_TYPE from RDB$FIELDS where "
                        "RDB$FIELD_NAME='D_NOTES'"),
              std::vector<std::string>{"1"});
    ASSERT_EQ(warnings.All().size(), 1u);
    EXPECT_EQ(warnings.All()[0].table, "CASE.DB");
    EXPECT_NE(warnings.All()[0].text.find("ODD"), std::string::npos);
}

TEST(ExecuteScript, AFailingStatementIsShownAndTheOthersAreCommitted) {
    ScriptFixture f;
    // The second statement repeats the name T1 and must fail, and the fourth has no closing
    // semicolon. That leaves three statements to send, of which two succeed.
    f.page.memSQL.SetText(
        "CREATE TABLE T1 (A INTEGER);\r\nCREATE TABLE T1 (B INTEGER);\r\nCREATE TABLE T3 (A "
        "INTEGER);\r\nCREATE TABLE NEVER (A INTEGER)");
    f.page.btnExecScriptClick();
    ASSERT_EQ(f.host.messages.size(), 2u);
    // The error is shown when it occurs, ahead of the closing count. Its wording comes from the
    // server, so just the table's name is looked for.
    EXPECT_NE(f.host.messages[0].find("T1"), std::string::npos) << f.host.messages[0];
    EXPECT_EQ(f.host.messages[1], "2 SQL scripts executed");
    std::vector<std::string> tables;
    // The run has ended its transaction, so reading the catalog needs a new one.
    f.transaction.Start();
    dest::ListDestinationTables(f.query, tables);
    EXPECT_EQ(tables, (std::vector<std::string>{"T1", "T3"}))
        << "the text after the last ; is never run";
}

TEST(ExecuteScript, SplitsAtEverySemicolonEvenInsideText) {
    ScriptFixture f;
    // ExecuteScript is called directly here and needs an open connection; the button used in the
    // other tests copes with the closed database that the fixture leaves.
    f.database.Open();
    // With no semicolon there is no complete statement: the result is 0, and the count is reported
    // all the same.
    EXPECT_EQ(f.page.ExecuteScript("no statement here"), 0);
    EXPECT_EQ(f.host.messages.back(), "0 SQL scripts executed");
    // Cut at the semicolon inside the quotes, this becomes "CREATE TABLE Q (A VARCHAR(5) DEFAULT
    // 'a;" and "b');", neither of which the server can parse.
    f.page.ExecuteScript("CREATE TABLE Q (A VARCHAR(5) DEFAULT 'a;b');");
    // The count of the first call, at least one error and the count of this call.
    ASSERT_GE(f.host.messages.size(), 3u);
    EXPECT_EQ(f.host.messages.back(), "0 SQL scripts executed") << "both pieces fail";
}

TEST(ExecuteScript, ExecuteOneRunsTheChosenItemOrAScriptOfOneStatement) {
    ScriptFixture f;
    // Reads the table names in a transaction of its own and ends it, so that the next click on the
    // page does not find one active.
    auto tables = [&f] {
        std::vector<std::string> names;
        f.transaction.Start();
        dest::ListDestinationTables(f.query, names);
        f.transaction.Commit();
        return names;
    };
    // No semicolon at the end: this button takes the memo's single statement as it stands, where
    // running the whole script would drop it.
    f.page.memSQL.SetText("CREATE TABLE ONE (A INTEGER)");
    f.page.btnExecSQLClick();
    EXPECT_EQ(tables(), std::vector<std::string>{"ONE"});
    f.page.memSQL.SetText("CREATE TABLE TWO (A INTEGER);\r\nCREATE TABLE THREE (A INTEGER);");
    // Nothing chosen in a script of two statements: asked to choose, nothing sent.
    f.page.btnExecSQLClick();
    EXPECT_NE(f.host.messages.back().find("Choose the statement"), std::string::npos);
    EXPECT_EQ(tables(), std::vector<std::string>{"ONE"});
    // The chosen item's statement alone.
    for (const char* item : {"Table TWO", "Table THREE"})
        f.page.chkListSQL.Items.push_back({item, true, true});
    // Items and statements are matched by position, so index 1 stands for the second statement.
    // The items are pushed by hand because SetText fills the memo and not the list.
    f.page.chkListSQL.ItemIndex = 1;
    f.page.btnExecSQLClick();
    EXPECT_EQ(f.host.messages.back(), "1 SQL scripts executed");
    // TWO must be absent: had the whole script run, it would be here as well.
    EXPECT_EQ(tables(), (std::vector<std::string>{"ONE", "THREE"}));
}

TEST(ScriptItems, EachStatementIsNamedByWhatItCreates) {
    // Each pair is a statement and its expected item. Leading blank lines and a leading comment
    // are passed over, letter case does not matter, and a name ends at a blank or a bracket, as in
    // "IX(A)". What the naming does not know, such as a view, a grant or a UNIQUE constraint, is
    // shown as its own text without the surrounding blanks.
    const std::pair<const char*, const char*> cases[] = {
        {"\r\n\r\nCREATE DOMAIN D_NAME AS CHAR ( 30);", "Domain D_NAME"},
        {"CREATE TABLE CUSTOMER (\r\n  A INTEGER\r\n  );", "Table CUSTOMER"},
        {"create unique desc index BYNAME on T ( A);", "Index BYNAME"},
        {"CREATE INDEX IX(A);", "Index IX"},
        {"CREATE VIEW V AS SELECT 1 FROM T;", "CREATE VIEW V AS SELECT 1 FROM T;"},
        {"\r\nGRANT ALL ON T TO PUBLIC;\r\n", "GRANT ALL ON T TO PUBLIC;"},
        {"  ;", ";"},
        {"CREATE GENERATOR GEN_T_ID;", "Generator GEN_T_ID"},
        {"create sequence S;", "Generator S"},
        {"\r\nCREATE TRIGGER BI_T FOR T\r\nACTIVE BEFORE INSERT", "Trigger BI_T"},
        {"COMMENT ON COLUMN T.A IS 'x';", "Comment T.A"},
        {"ALTER TABLE T ALTER COLUMN A SET DEFAULT 1;", "Default T.A"},
        {"/* a; note */\r\nALTER TABLE T ADD CONSTRAINT C CHECK (A > 1);", "Check C"},
        {"ALTER TABLE D ADD CONSTRAINT F FOREIGN KEY (A) REFERENCES M (B);", "Foreign key F"},
        {"ALTER TABLE D ADD CONSTRAINT U UNIQUE (A);",
         "ALTER TABLE D ADD CONSTRAINT U UNIQUE (A);"},
        {"\r\n/* a note alone */", "/* a note alone */"},
    };
    for (const auto& [statement, item] : cases)
        EXPECT_EQ(ScriptItemName(statement), item) << statement;
    // Each piece keeps its semicolon and the line break before it. "C" is dropped, as nothing ends
    // it.
    EXPECT_EQ(SplitStatements("A;\r\nB;C"), (std::vector<std::string>{"A;", "\r\nB;"}));
    // A body that holds ";" is ended by the terminator SET TERM gives, which is not sent.
    EXPECT_EQ(SplitStatements("A;\r\nset term ^ ;\r\nB; C;^\r\nSET TERM ; ^\r\nD;E"),
              (std::vector<std::string>{"A;", "\r\nB; C;", "\r\nD;"}));
}

TEST(ExecuteScript, ExecuteSelectedRunsTheCheckedItemsAfterOneQuestion) {
    ScriptFixture f;
    f.page.memSQL.SetText(
        "CREATE TABLE T1 (A INTEGER);\r\n\r\nCREATE TABLE T2 (A INTEGER);\r\n\r\n"
        "CREATE TABLE T3 (A INTEGER);\r\nCREATE TABLE T2 (B INTEGER);\r\n");
    // One item for each statement, in the same order. The name T2 occurs twice, so an item can't
    // be told by its text and its position decides.
    for (const char* item : {"Table T1", "Table T2", "Table T3", "Table T2"})
        f.page.chkListSQL.Items.push_back({item, true, true});
    f.page.chkListSQL.Items[1].Checked = false;

    // No: nothing runs.
    f.host.answers = {false};
    // The queued answer is used up by this click. The next question finds none queued and counts
    // as a yes, which lets the second run go ahead.
    f.page.btnExecuteSelectedSQLsClick();
    EXPECT_EQ(f.host.questions,
              std::vector<std::string>{"Execute the 3 checked statements of the script?"});
    EXPECT_TRUE(f.host.messages.empty());

    // Yes: the checked statements in one run, counted as the whole script is; the second
    // CREATE TABLE T2 fails, as T2 exists by then, and is shown.
    f.page.chkListSQL.Items[1].Checked = true;
    // Now T1 and both T2 statements are checked. Two succeed and the repeated T2 fails, which
    // gives one error and a count of 2. T3 is missing from the tables because its item is off.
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
    // One statement against the four items still in the list: positions no longer correspond, so
    // running by check marks could pick the wrong statement.
    f.page.memSQL.SetText("CREATE TABLE T9 (A INTEGER);");
    f.page.btnExecuteSelectedSQLsClick();
    // Clearing empties the memo and the list together, which leads to the message about an empty
    // script.
    f.page.btnClearScriptClick();
    f.page.btnExecuteSelectedSQLsClick();
    // Now there is a statement but no item at all, which has a message different from the mismatch
    // above.
    f.page.memSQL.SetText("CREATE TABLE T9 (A INTEGER);");
    f.page.btnExecuteSelectedSQLsClick();
    // All three refusals come before the question, so the user is not asked to confirm something
    // that can't run.
    EXPECT_EQ(f.host.questions.size(), questions);
    // The first two entries are compared with themselves, since the server's error text is not
    // fixed; what counts is that exactly three messages follow them.
    EXPECT_EQ(f.host.messages,
              (std::vector<std::string>{
                  f.host.messages[0], f.host.messages[1],
                  "The script does not match its item list: generate or load the script again",
                  "The script is empty: there is nothing to execute",
                  "The script has no item list to check statements in: generate or load the "
                  "script"}));
}

TEST(ExecuteScript, ALoadedScriptGetsItsItemsAndRunsAgain) {
    ScriptFixture f;
    testkit::WriteFile(f.dir / "saved.sql",
                       "CREATE DOMAIN D_A AS INTEGER;\r\n\r\nCREATE TABLE T1 (\r\n  A D_A\r\n  "
                       ");\r\n\r\nCREATE INDEX BYA ON T1 ( A);\r\n\r\n");
    // One path for one dialog: the first load takes it and leaves none for the second.
    f.host.files = {(f.dir / "saved.sql").string()};
    f.page.btnLoadScriptClick();
    EXPECT_EQ(f.dialog.FileName, (f.dir / "saved.sql").string());
    // One line for the domain, three for the table, one for the index and an empty line after each
    // make 8. The file's last CR LF ends the eighth line and does not start a ninth.
    ASSERT_EQ(f.page.memSQL.Lines.size(), 8u);
    EXPECT_EQ(f.page.memSQL.Lines[0], "CREATE DOMAIN D_A AS INTEGER;");
    std::vector<std::string> items;
    for (const CheckListItem& item : f.page.chkListSQL.Items) {
        // Loaded items start out checked and enabled, so the click on Execute selected below runs
        // all 3 without further setup.
        EXPECT_TRUE(item.Checked && item.Enabled);
        items.push_back(item.Text);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Domain D_A", "Table T1", "Index BYA"}));
    f.page.btnExecuteSelectedSQLsClick();
    EXPECT_EQ(f.host.messages.back(), "3 SQL scripts executed");

    // A cancelled dialog keeps the script.
    f.page.btnLoadScriptClick();
    // With no path queued the dialog counts as cancelled, and the item list must survive that.
    EXPECT_EQ(f.page.chkListSQL.Items.size(), 3u);
}

}  // namespace
}  // namespace dorvask
