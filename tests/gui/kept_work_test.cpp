// What the user did stays: domains read back from the description file, edits across Back
// and Next, the Tables page's choices across a restart, and table names the file cannot
// write as they are.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <filesystem>

#include "descfile/ini_file.h"
#include "gui_fixture.h"
#include "source/paradox/px_format.h"
#include "testkit/paradox_writer.h"

namespace dorvask::testing {
namespace {

namespace fs = std::filesystem;

// Picks a type in the chooser over a row's "IB Type" cell.
void ChooseType(gui::GridView* domains, int row, const char* type) {
    // The chooser is looked up only after the click on the cell, as a child of the grid. Rows here
    // are view rows, counted from 0 without the header.
    ClickCell(domains, row, DomainsPage::kType);
    auto* chooser = domains->findChild<QComboBox*>("cbxFieldType");
    ASSERT_TRUE(chooser);
    const int at = chooser->findText(type);
    chooser->setCurrentIndex(at);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. The wait lets pending events run before the caller goes on.
    emit chooser->activated(at);
    QTest::qWait(20);
}

TEST(GuiKeptWork, ReadFromIniGivesBackTheGridTheScriptAndTheFile) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    Wizard& w = f.w();
    f.WalkTo(2);
    auto* domains = f.Find<gui::GridView>("sgrDomains");
    // Three kinds of edit follow, a chosen type, a flipped "not Null" and a typed name, so that
    // each has to survive the trip through the file.
    const int area = RowOf(domains, DomainsPage::kDomainName, "D_AREA_CODE");
    ASSERT_GE(area, 0);
    ChooseType(domains, area, "VARCHAR");
    DoubleClickCell(domains, 1, DomainsPage::kNotNull);
    TypeIntoCell(domains, 3, DomainsPage::kDomainName, "D_MINE");
    // The grid, the script and the file's bytes are copied here and below as the reference for
    // both rounds of the loop.
    const std::vector<std::vector<std::string>> grid = Cells(w.domains.sgrDomains);

    // The Domains section is written on leaving the Fields page.
    f.Click("btnNext");
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 4);
    f.Click("btnGenerateAll");
    const std::vector<std::string> script = w.creating.memSQL.Lines;
    const std::string ini = w.DescriptionFileName;
    const std::string domains_written = testkit::ReadFile(ini);

    // The first round stays in the same window and goes Back; the second closes it and starts
    // anew. After a restart the wizard is asked for again through f.w(), not used through the
    // reference taken before.
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "after Back");
        if (restart) {
            f.Restart();
            f.WalkTo(2);
        } else {
            f.Click("btnPrev");
            f.Click("btnPrev");
        }
        ASSERT_EQ(f.Page(), 2);
        f.Click("btnReadDomains");
        // The member fields by the names they have now: corrected once the Domains page
        // was left, as the grid showed them before.
        std::vector<std::vector<std::string>> back = Cells(f.w().domains.sgrDomains);
        ASSERT_EQ(back.size(), grid.size());
        // Row 0 of the grid holds the headers, so the comparison starts at 1.
        for (std::size_t row = 1; row < grid.size(); ++row) {
            std::string& members = back[row][DomainsPage::kFieldNames];
            // Only a cell that came back with members is replaced. One that came back empty is
            // left alone, so losing the members still fails the comparison.
            if (!restart && !members.empty()) members = grid[row][DomainsPage::kFieldNames];
            EXPECT_EQ(back[row], grid[row]) << "row " << row;
        }
        f.Click("btnNext");
        f.Click("btnNext");
        ASSERT_EQ(f.Page(), 4);
        // With the old text cleared first, the comparison can only see lines generated after the
        // domains were read back.
        f.Click("btnClearScript");
        f.Click("btnGenerateAll");
        EXPECT_EQ(f.w().creating.memSQL.Lines, script);
        // The bytes are compared only in the round without a restart, since closing the window
        // writes to the file as well.
        if (!restart) {
            EXPECT_EQ(testkit::ReadFile(ini), domains_written);
        }
    }
    // By now the file has been through one close. Another restart with nothing edited must leave
    // it as it is. The path was copied into a string, so it outlives the window.
    const std::string closed_once = testkit::ReadFile(ini);
    f.Restart();
    EXPECT_EQ(testkit::ReadFile(ini), closed_once) << "a second close writes the same bytes";
}

TEST(GuiKeptWork, BackAndNextKeepTheEditsOfTheDomainsAndFieldsPages) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    Wizard& w = f.w();
    f.WalkTo(2);
    auto* domains = f.Find<gui::GridView>("sgrDomains");
    // View row 0 is row 1 of the grid, whose row 0 holds the headers, and entry 0 of the wizard's
    // Domains. The checks below read the same domain by both numbers.
    TypeIntoCell(domains, 0, DomainsPage::kDomainName, "D_MINE");
    f.Click("btnNext");
    auto* fields = f.Find<gui::GridView>("sgrFields");
    TypeIntoCell(fields, 0, FieldsPage::kFieldName, "MY_FIELD");

    // Back to the Databases page, No to rereading, and forward again: no question on the
    // way, and both edits are there.
    f.boxes->boxes.clear();
    // Three clicks lead from page 3 to page 0, and three more lead forward again. The single
    // reply, No, is meant for the one question expected on the way.
    for (int page = 3; page > 0; --page)
        f.Click("btnPrev");
    f.boxes->replies = {false};
    for (int page = 0; page < 3; ++page)
        f.Click("btnNext");
    ASSERT_EQ(f.Page(), 3);
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{"Reread Source Tables List?"});
    EXPECT_EQ(w.fields.sgrFields.Cell(FieldsPage::kFieldName, 1), "MY_FIELD");
    f.Click("btnPrev");
    EXPECT_EQ(w.domains.sgrDomains.Cell(DomainsPage::kDomainName, 1), "D_MINE");
    f.Click("btnNext");
    // The wizard's own record has to carry the edit after Next, not just the grid that shows it.
    EXPECT_EQ(w.Domains[0].Name.str(), "D_MINE");

    // A changed table list must read the fields again: that is asked first, and No stays.
    f.Click("btnPrev");
    f.Click("btnPrev");
    auto* tables = f.Find<gui::GridView>("sgrTables");
    // A double click flips the "Use" mark, which is enough to change the table list.
    DoubleClickCell(tables, RowOf(tables, TablesPage::kTableName, "GENERAL.DB"), TablesPage::kUse);
    f.boxes->boxes.clear();
    f.boxes->replies = {false};
    f.Click("btnNext");
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_TRUE(f.boxes->boxes[0].question);
    // With No as the default, answering by plain Enter keeps the edits.
    EXPECT_TRUE(f.boxes->boxes[0].default_no);
    EXPECT_EQ(f.Page(), 1);
    f.boxes->replies = {true};
    f.Click("btnNext");
    EXPECT_EQ(f.Page(), 2);
    // After Yes the name is a generated one again: it still starts with "D_", but the typed D_MINE
    // is gone.
    EXPECT_EQ(w.domains.sgrDomains.Cell(DomainsPage::kDomainName, 1).substr(0, 2), "D_");
    EXPECT_NE(w.domains.sgrDomains.Cell(DomainsPage::kDomainName, 1), "D_MINE");
}

TEST(GuiKeptWork, ARestartKeepsRenamesAndUncheckedTables) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(1);
    auto* tables = f.Find<gui::GridView>("sgrTables");
    TypeIntoCell(tables, RowOf(tables, TablesPage::kTableName, "AREACODE.DB"), TablesPage::kNewName,
                 "AREA_LIST");
    DoubleClickCell(tables, RowOf(tables, TablesPage::kTableName, "GENERAL.DB"), TablesPage::kUse);
    f.Restart();
    f.Click("btnNext");  // the stored directory, read at start
    ASSERT_EQ(f.Page(), 1);
    // The grid is looked up again because the earlier pointer belongs to the window that was
    // closed.
    tables = f.Find<gui::GridView>("sgrTables");
    const int area = RowOf(tables, TablesPage::kTableName, "AREACODE.DB");
    const int general = RowOf(tables, TablesPage::kTableName, "GENERAL.DB");
    EXPECT_EQ(tables->model().index(area, TablesPage::kNewName).data().toString(), "AREA_LIST");
    // An empty cell means the table is left out and "+" means it is used. The AREACODE.DB row
    // shows that the mark was cleared for GENERAL.DB alone.
    EXPECT_EQ(tables->model().index(general, TablesPage::kUse).data().toString(), "");
    EXPECT_EQ(tables->model().index(area, TablesPage::kUse).data().toString(), "+");
}

// The script line of a column: "  NAME TYPE..." without its comma.
std::string ColumnLine(const std::vector<std::string>& script, const std::string& column) {
    for (const std::string& line : script) {
        // Searching backwards from position 0 can match only at the start of the line. The blank
        // after the name keeps NOTE from matching a line for NOTE_TEXT. The line is returned
        // whole, so the caller compares its comma too.
        if (line.rfind("  " + column + " ", 0) == 0) return line;
    }
    return {};
}

TEST(GuiKeptWork, ARestartKeepsTheFieldsPagesEditsAndNotNullReachesTheScript) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(3);
    auto* fields = f.Find<gui::GridView>("sgrFields");
    const Grid& grid = f.w().fields.sgrFields;
    // A field whose domain takes NULL: its own "not Null" is what makes the column so.
    int row = 1;
    // Stops at the first row with an empty "not Null" cell. If there is none, row ends equal to
    // RowCount and the assertion below ends the test.
    while (row < grid.RowCount() && !grid.Cell(FieldsPage::kNotNull, row).empty())
        ++row;
    ASSERT_LT(row, grid.RowCount());
    const std::string domain = grid.Cell(FieldsPage::kDomainName, row);
    ASSERT_FALSE(domain.empty());
    // The view does not count the header, so grid row 1 is view row 0; hence row - 1 in these
    // three edits.
    TypeIntoCell(fields, row - 1, FieldsPage::kFieldName, "NOTE_TEXT");
    DoubleClickCell(fields, row - 1, FieldsPage::kNotNull);
    DoubleClickCell(fields, row - 1, FieldsPage::kFieldCheck);
    const std::vector<std::vector<std::string>> edited = Cells(grid);

    // Closed from the Fields page itself, without Next.
    f.Restart();
    f.WalkTo(3);
    EXPECT_EQ(Cells(f.w().fields.sgrFields), edited);
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 4);
    f.Click("btnGenerateAll");
    // For a domain called D_X the expected line would be "  NOTE_TEXT D_X NOT NULL,". The trailing
    // comma means the column must not be the last of its table.
    EXPECT_EQ(ColumnLine(f.w().creating.memSQL.Lines, "NOTE_TEXT"),
              "  NOTE_TEXT " + domain + " NOT NULL,");

    // A second run closed elsewhere keeps the field as the first left it.
    const IniFile ini(f.w().DescriptionFileName);
    // Entries are numbered from 0 within a table's section, so grid row 1 is Field0. The section
    // is fixed, so the row found above has to be one of AREACODE.DB's fields.
    const std::string kept = ini.ReadString("AREACODE.DB", "Field" + std::to_string(row - 1), "");
    EXPECT_NE(kept.find(",true,\"NOTE_TEXT\","), std::string::npos) << kept;
    f.Restart();
    EXPECT_EQ(ini.ReadString("AREACODE.DB", "Field" + std::to_string(row - 1), ""), kept);
}

TEST(GuiKeptWork, ARenamedTableLeftOutKeepsItsName) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(1);
    auto* tables = f.Find<gui::GridView>("sgrTables");
    const int contacts = RowOf(tables, TablesPage::kTableName, "CONTACTS.DB");
    ASSERT_GE(contacts, 0);
    TypeIntoCell(tables, contacts, TablesPage::kNewName, "PEOPLE");
    // The rename comes first and the mark is cleared after it, so the new name has to be kept for
    // a table that is not used.
    DoubleClickCell(tables, contacts, TablesPage::kUse);
    f.Restart();
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 1);
    tables = f.Find<gui::GridView>("sgrTables");
    const int back = RowOf(tables, TablesPage::kTableName, "CONTACTS.DB");
    EXPECT_EQ(tables->model().index(back, TablesPage::kNewName).data().toString(), "PEOPLE");
    EXPECT_EQ(tables->model().index(back, TablesPage::kUse).data().toString(), "");
}

TEST(GuiKeptWork, ATypedDomainNameOutlivesANamingOptionUnlessTheUserSaysYes) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(2);
    auto* domains = f.Find<gui::GridView>("sgrDomains");
    const Grid& grid = f.w().domains.sgrDomains;
    // View row 1 is grid row 2. Its generated name is saved before typing, to be compared once Yes
    // gives it up.
    const std::string generated = grid.Cell(DomainsPage::kDomainName, 2);
    TypeIntoCell(domains, 1, DomainsPage::kDomainName, "D_NATION");
    const std::string question =
        "Rename the domains by the new rule? Your typed names are kept unless you say Yes.";

    f.boxes->boxes.clear();
    f.boxes->replies = {false};
    f.Click("rbtnSuffixNum");
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{question});
    EXPECT_TRUE(f.boxes->boxes[0].default_no);
    EXPECT_EQ(grid.Cell(DomainsPage::kDomainName, 2), "D_NATION");
    // Nobody typed into row 3, so it shows that No protects typed names only and the new rule
    // still applies elsewhere.
    EXPECT_EQ(grid.Cell(DomainsPage::kDomainName, 3).back(), '2') << "the others follow the rule";

    f.boxes->boxes.clear();
    f.boxes->replies = {true};
    f.Click("rbtnSuffixNone");
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{question});
    EXPECT_EQ(grid.Cell(DomainsPage::kDomainName, 2), generated);
    // Nothing typed: nothing asked.
    f.boxes->boxes.clear();
    // The same click asked a question above. Yes has since replaced the typed name, so nothing is
    // left to ask about.
    f.Click("rbtnSuffixNum");
    EXPECT_TRUE(f.boxes->boxes.empty());
}

TEST(GuiKeptWork, AnUnknownTypedTypeIsRefusedWhereItIsTyped) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(2);
    auto* domains = f.Find<gui::GridView>("sgrDomains");
    const Grid& grid = f.w().domains.sgrDomains;
    const std::string before = grid.Cell(DomainsPage::kType, 1);
    f.boxes->boxes.clear();
    TypeIntoCell(domains, 0, DomainsPage::kType, "FOO");
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_EQ(f.boxes->boxes[0].icon, QMessageBox::Warning);
    const std::string& said = f.boxes->boxes[0].text;
    EXPECT_EQ(said.rfind("\"FOO\" is not a type the database knows", 0), 0u) << said;
    EXPECT_NE(said.find("VARCHAR"), std::string::npos) << said;
    // A refused entry leaves the cell with the type it had before.
    EXPECT_EQ(grid.Cell(DomainsPage::kType, 1), before);
    // A known type with its size is taken.
    f.boxes->boxes.clear();
    TypeIntoCell(domains, 0, DomainsPage::kType, "VARCHAR(40)");
    EXPECT_TRUE(f.boxes->boxes.empty());
    EXPECT_EQ(grid.Cell(DomainsPage::kType, 1), "VARCHAR(40)");
}

TEST(GuiKeptWork, TableNamesTheFileCannotHoldNeverKeepTheWindowOpen) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    const fs::path source = f.dir / "odd";
    fs::create_directories(source);
    // Square brackets enclose section names in an ini file, so a table name that contains them
    // cannot be written there as it is.
    fs::copy_file(testkit::FixturesDir() / "paradox" / "db" / "CONTACTS.DB", source / "A[1].DB");
    // A field name with both kinds of quotes, which no entry of the file can hold.
    testkit::PxTableSpec spec;
    spec.fields = {{"SAY \"HI\" 'ALL'", source::paradox::kAlpha, 8}};
    testkit::WriteParadoxTable(source / "Q.DB", spec, {{testkit::PxCell::Text("x")}});
    f.Click("rbtnDirectory");
    f.Type("dedtDatabaseName", source.string());
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 1);
    auto* tables = f.Find<gui::GridView>("sgrTables");
    TypeIntoCell(tables, RowOf(tables, TablesPage::kTableName, "A[1].DB"), TablesPage::kNewName,
                 "FIRST");
    f.Click("btnNext");  // the fields are read
    ASSERT_EQ(f.Page(), 2);

    // That table is left out, and said so; the window closes all the same.
    f.boxes->boxes.clear();
    // Restarting closes the window, which writes the file. Two boxes come up, and the second must
    // be the warning that names Q.DB.
    f.Restart();
    ASSERT_EQ(f.boxes->boxes.size(), 2u);
    EXPECT_EQ(f.boxes->boxes[1].icon, QMessageBox::Warning);
    EXPECT_NE(f.boxes->boxes[1].text.find("the table Q.DB is left out"), std::string::npos)
        << f.boxes->boxes[1].text;
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 1);
    // The rename of the bracketed table has to come back as well, so leaving out Q.DB does not
    // cost the other table its entry.
    EXPECT_EQ(f.w().tables.sgrTables.Cell(TablesPage::kNewName, 1), "FIRST");
}

}  // namespace
}  // namespace dorvask::testing
