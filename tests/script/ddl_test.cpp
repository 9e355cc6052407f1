/*
 * Checks the script text the page generates, with no database opened. Each test fills the model
 * lists, calls FillCreatingLists to build the check lists from them, clicks a Generate button, and
 * then compares memSQL, the item list and, where set, the WarningList. The order matters: the
 * buttons work from the check lists, so records added after the fill would have no entry there.
 * Between clicks the script grows, which is why a test that generates twice either clears it first
 * or looks at the last item.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "creating_fixture.h"
#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/types.h"
#include "script/creating_page.h"
#include "testkit/fixtures.h"
#include "testkit/scripted_host.h"

namespace dorvask {
namespace {

TEST(Ddl, TheWorkedExampleComesOutCharacterForCharacter) {
    DdlFixture f;
    f.WorkedExample();
    f.page.FillCreatingLists();
    f.page.btnGenerateAllClick();
    EXPECT_TRUE(f.generated);
    // Text() puts CR LF between lines and none after the last. The script ends in an empty line,
    // so one more CR LF is added here to match the closing pair of the expected text.
    EXPECT_EQ(f.page.memSQL.Text() + "\r\n",
              "CREATE DOMAIN D_CUST_NO AS INTEGER;\r\n"
              "\r\n"
              "CREATE DOMAIN D_NAME AS CHAR ( 30);\r\n"
              "\r\n"
              "CREATE TABLE CUSTOMER (\r\n"
              "  CUST_NO D_CUST_NO NOT NULL,\r\n"
              "  NAME D_NAME,\r\n"
              "  CONSTRAINT PK_CUSTOMER PRIMARY KEY  ( CUST_NO)\r\n"
              "  );\r\n"
              "\r\n"
              "CREATE UNIQUE INDEX BYNAME ON CUSTOMER ( NAME);\r\n"
              "\r\n");
    // PK_CUSTOMER has no item of its own, as it is written inside the CREATE TABLE.
    EXPECT_EQ(f.Items(), (std::vector<std::string>{"Domain D_CUST_NO", "Domain D_NAME",
                                                   "Table CUSTOMER", "Index BYNAME"}));

    // Saved, the script is those lines in cp1251, each ended by CR LF.
    testkit::TempDir dir;
    // Queues the path that the scripted host answers the save dialog with.
    f.host.files = {(dir / "s.sql").string()};
    f.page.btnSaveScriptClick();
    EXPECT_EQ(testkit::ReadFile(dir / "s.sql"), f.page.memSQL.Text() + "\r\n");
    f.page.chkListSQL.ItemIndex = 2;
    f.page.chkListSQLClick();
    EXPECT_EQ(f.page.memSQLText.Lines, std::vector<std::string>{"Table CUSTOMER"});
    // With no row selected the click leaves the detail memo as it was, and so does clearing the
    // script further down.
    f.page.chkListSQL.ItemIndex = -1;
    f.page.chkListSQLClick();
    EXPECT_EQ(f.page.memSQLText.Lines, std::vector<std::string>{"Table CUSTOMER"});
    f.page.btnClearScriptClick();
    EXPECT_TRUE(f.page.memSQL.Lines.empty());
    EXPECT_TRUE(f.page.chkListSQL.Items.empty());
    EXPECT_EQ(f.page.memSQLText.Lines, std::vector<std::string>{"Table CUSTOMER"});
}

// "not Null" of a field is its column's whatever its domain: written where the domain takes
// NULL, and said where the domain forbids it while the field's mark is clear.
TEST(Ddl, NotNullOfAFieldWithADomainReachesItsColumn) {
    DdlFixture f;
    f.tables.Add({"A.DB", "A", true});
    f.AddDomain("D_OPEN", tcInteger, 0);
    f.AddDomain("D_SHUT", tcInteger, 0);
    // AddDomain has no argument for NotNull, so it is set on the stored record.
    f.domains[1].NotNull = true;
    // The four fields cross the field's mark with the domain's: MARKED has the first alone, PLAIN
    // neither, FREED the domain's alone, BOTH the two. MARKED is the one that needs NOT NULL in
    // the text, since D_SHUT already brings it to BOTH.
    f.AddField(0, "MARKED", ftInteger, 0, 0, false, true);
    f.AddField(0, "PLAIN", ftInteger, 0, 0, false);
    f.AddField(0, "FREED", ftInteger, 0, 1, false);
    f.AddField(0, "BOTH", ftInteger, 0, 1, false, true);
    f.page.FillCreatingLists();
    f.page.btnCreateAllTablesClick();
    // Six lines are the opening, four columns and the closing bracket; the note about FREED comes
    // elsewhere in the script and is looked up separately.
    const std::vector<std::string> head(f.page.memSQL.Lines.begin(),
                                        f.page.memSQL.Lines.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"CREATE TABLE A (", "  MARKED D_OPEN NOT NULL,",
                                              "  PLAIN D_OPEN,", "  FREED D_SHUT,", "  BOTH D_SHUT",
                                              "  );"}));
    const std::string said =
        "Field FREED of table A takes no NULL all the same: its domain D_SHUT is NOT NULL "
        "(clear not Null of the domain on the Domains page)";
    EXPECT_NE(
        std::find(f.page.memSQL.Lines.begin(), f.page.memSQL.Lines.end(), "/* " + said + " */"),
        f.page.memSQL.Lines.end());
}

TEST(Ddl, ColumnTypesKeysAndTablesWithoutIndexes) {
    DdlFixture f;
    f.tables.Add({"A.DB", "A", true});
    f.tables.Add({"B.DB", "B", true});
    f.AddField(0, "K", ftInteger, 0, 0, true, true);  // required key: no extra NOT NULL
    f.AddField(0, "S40", ftString, 40, -1, false);    // no domain
    f.AddField(0, "S20", ftString, 20, 1, false);     // unchecked domain
    f.AddField(0, "M", ftCurrency, 0, 7, false);      // a domain index past the list
    f.AddDomain("D_K", tcInteger, 0);
    // K is marked and its domain forbids NULL too, so the column line stays a bare "K D_K".
    f.domains[0].NotNull = true;
    f.AddDomain("D_OFF", tcChar, 20, false);
    f.AddIndex(0, "PK_A", {0}, kIndexPrimary);
    // The positions are out of field order on purpose: the index must list S20 before S40, as the
    // key says and not as the table does.
    f.AddIndex(0, "BYS", {2, 1}, kIndexDescending);
    f.page.FillCreatingLists();
    f.page.btnCreateAllTablesClick();
    // S20 gets its type spelled out because D_OFF is unchecked and so has no CREATE DOMAIN to
    // refer to. M points at domain 7 of a list of two and falls back to a type of its own. The
    // last empty string is what the checked table B leaves behind.
    std::vector<std::string> expected = {
        "CREATE TABLE A (",
        "  K D_K,",
        "  S40 VARCHAR ( 40),",
        "  S20 CHAR ( 20),",
        "  M DECIMAL ( 10, 2 ),",
        "  CONSTRAINT PK_A PRIMARY KEY  ( K)",
        "  );",
        "",
        "CREATE DESC INDEX BYS ON A ( S20, S40);",
        "",
        "",
    };
    EXPECT_EQ(f.page.memSQL.Lines, expected) << "B has no fields: nothing the server would take";

    // Without indexes: CREATE TABLE only; a table without a primary index has no CONSTRAINT.
    f.page.btnClearScriptClick();
    f.page.chkCreateIndexes.Checked = false;
    // Without its primary flag PK_A is an ordinary index, and those are switched off by the line
    // above, so the name vanishes from the script.
    f.indexes[0].Options = 0;
    f.page.clbxSTables.Items[1].Checked = false;
    f.page.btnCreateAllTablesClick();
    // M is now the last entry in the brackets, so its comma has to go.
    EXPECT_EQ(f.page.memSQL.Lines[4], "  M DECIMAL ( 10, 2 )");
    // One opening line, four columns, the closing bracket and an empty line make 7; B is unchecked
    // and adds nothing this time.
    EXPECT_EQ(f.page.memSQL.Lines.size(), 7u);
}

TEST(Ddl, ATypeThatCannotHoldAFieldsValuesIsNamedBeforeExecution) {
    DdlFixture f;
    // The page reports through this pointer as well as in the script, so each text below is looked
    // for in both places.
    WarningList warnings;
    f.page.Warnings = &warnings;
    f.tables.Add({"\xC3\xCE\xD0.DB", "GOR", true});  // ГОР.DB
    f.AddField(0, "CITY", ftString, 40, 0, false);
    f.AddField(0, "PRICE", ftBCD, 4, -1, false);  // its own NUMERIC(18,4) holds it
    f.AddField(0, "QTY", ftBCD, 2, 1, false);
    f.AddDomain("D_CITY", tcDate, 0);
    f.AddDomain("D_QTY", tcInteger, 0);
    f.page.FillCreatingLists();
    f.page.btnCreateAllTablesClick();
    const std::string city =
        "Lossy mapping: field CITY (ftString, size 40) of table GOR is declared DATE (domain "
        "D_CITY), which cannot hold every value it has: rows whose value does not fit fail";
    const std::string qty =
        "Lossy mapping: field QTY (ftBCD, size 2) of table GOR is declared INTEGER (domain "
        "D_QTY), which cannot hold every value it has: rows whose value does not fit fail";
    const auto& lines = f.page.memSQL.Lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "/* " + city + " */"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "/* " + qty + " */"), lines.end());
    // Three fields but two warnings: PRICE has no domain that could narrow it.
    ASSERT_EQ(warnings.All().size(), 2u);
    // The model holds the file name in a single-byte code page, while the warning carries it as
    // UTF-8, two bytes for each of the three letters.
    EXPECT_EQ(warnings.All()[0].table, "\xD0\x93\xD0\x9E\xD0\xA0.DB");
    EXPECT_EQ(warnings.All()[0].text, city);
    EXPECT_FALSE(warnings.All()[0].data_loss) << "what it costs is counted by the copy";
    EXPECT_EQ(warnings.All()[1].text, qty);
}

// A key or index whose field list names no column of the table (an index of a field left
// out, a list the description file emptied) is left out with a note; the table keeps its
// CREATE.
TEST(Ddl, AKeyOrIndexOnNoColumnIsNeverWritten) {
    // left_out is the start of the note; the test adds ": left out" and, for the script, the
    // comment signs.
    struct Case {
        const char* name;
        int options;
        const char* left_out;
    };
    for (const Case& c :
         {Case{"PK_T", kIndexPrimary | kIndexUnique, "Primary key PK_T of table T names no column"},
          Case{"BYX", kIndexUnique, "Index BYX of table T names no column"}}) {
        SCOPED_TRACE(c.name);
        DdlFixture f;
        WarningList warnings;
        f.page.Warnings = &warnings;
        f.tables.Add({"T.DBF", "T", true});
        f.AddField(0, "A", ftInteger, 0, -1, false);
        f.AddIndex(0, c.name, {}, c.options);
        // The table has one field, so position 7 matches none and this index ends up as empty as
        // the one above, though its list is not.
        f.AddIndex(0, "BYSTRAY", {7}, 0);  // a position past the fields
        f.page.FillCreatingLists();
        f.page.btnCreateAllTablesClick();
        const std::string script = f.page.memSQL.Text();
        // "( )" is what a key list without columns would look like in the text.
        EXPECT_EQ(script.find("( )"), std::string::npos) << script;
        EXPECT_NE(script.find("CREATE TABLE T (\r\n  A INTEGER\r\n  );"), std::string::npos)
            << script;
        EXPECT_NE(script.find("/* " + std::string(c.left_out) + ": left out */"), std::string::npos)
            << script;
        // One warning for the case's own key or index, which comes first, and one for BYSTRAY.
        ASSERT_EQ(warnings.All().size(), 2u);
        EXPECT_EQ(warnings.All()[0].table, "T.DBF");
        EXPECT_EQ(warnings.All()[0].text, std::string(c.left_out) + ": left out");
        EXPECT_FALSE(warnings.All()[0].data_loss);
        EXPECT_EQ(f.Items(), std::vector<std::string>{"Table T"});
    }
}

TEST(Ddl, GenerateOneAndTheCheckLists) {
    DdlFixture f;
    f.WorkedExample();
    // Must be set before the fill, which is where the entry becomes disabled.
    f.domains[1].Existing = true;
    f.tables.Add({"OLD.DB", "OLD", false});
    f.page.FillCreatingLists();
    EXPECT_FALSE(f.page.clbxSDomains.Items[1].Enabled);
    EXPECT_FALSE(f.page.clbxSTables.Items[1].Checked);
    EXPECT_FALSE(f.page.clbxSTables.Items[1].Enabled);
    f.page.btnCreateAllDomainsClick();
    EXPECT_EQ(f.Items(), std::vector<std::string>{"Domain D_CUST_NO"})
        << "an existing domain is not written";
    f.page.clbxSDomains.ItemIndex = 1;
    // Unlike Generate all, this button does not stop at a disabled entry: D_NAME is written
    // although it exists. For tables the single button does stop, as the click on OLD shows.
    f.page.btnCreateDomainClick();
    EXPECT_EQ(f.Items().back(), "Domain D_NAME") << "Generate 1 writes the selected entry";
    f.page.clbxSDomains.ItemIndex = -1;
    f.page.btnCreateDomainClick();
    EXPECT_EQ(f.Items().size(), 2u);

    // No table has been selected yet, and the page says so; for domains the test above expects
    // just that no item is added.
    f.page.btnCreateIBTableClick();
    EXPECT_EQ(f.host.messages.back(), "No table name selected");
    f.page.clbxSTables.ItemIndex = 1;
    f.page.btnCreateIBTableClick();
    EXPECT_EQ(f.Items().size(), 2u) << "a disabled table generates nothing";
    f.page.clbxSTables.ItemIndex = 0;
    f.page.btnCreateIBTableClick();
    // One click writes the table and then its index, so the index is the last item.
    EXPECT_EQ(f.Items().back(), "Index BYNAME");
}

}  // namespace
}  // namespace dorvask
