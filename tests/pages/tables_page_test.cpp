/*
 * Checks how the tables page turns source file names into table names that are valid and distinct.
 * BuildTableList makes one table per source name, CorrectTableNames repairs the new names in table
 * order, and FillTablesGrid shows the result; the fixture runs them in that order. Tests about
 * numbering start from an empty fixture instead and add tables directly, which leaves the source
 * list and its sorting out of the way. The page edits the fixture's table list, so results are
 * read from there.
 */
#include "source/tables_page.h"

#include <gtest/gtest.h>

#include "source/desktop_engine.h"

namespace dorvask {
namespace {

// The Tables page over a list of source names, without reading a source.
struct TablesFixture {
    source::DesktopEngine engine;
    SourceTableNameList names;
    TTableDataList tables;
    ComboBox chooser;
    TablesPage page{engine, names, tables, chooser};

    explicit TablesFixture(std::initializer_list<const char*> source_names) {
        for (const char* n : source_names)
            names.Add(n);
        // The order matters: the correction needs the built list, and the grid has to show
        // corrected names. The chooser is filled before the correction and so keeps the earlier
        // spelling.
        page.BuildTableList();
        page.CorrectTableNames();
        page.FillTablesGrid();
    }
    std::vector<std::string> NewNames() const {
        std::vector<std::string> out;
        for (const TTableData& t : tables)
            out.push_back(t.NewName.str());
        return out;
    }
};

TEST(TablesPage, SourceNamesSortWithoutRegardToCaseKeepingDuplicates) {
    SourceTableNameList names;
    for (const char* n :
         {"orders.db", "CUSTOMER.DB", "Customer.DB", "area.txt", "\xE0.DB", "\xC1.DB"})
        names.Add(n);
    // Case is ignored for Cyrillic as well: by byte value \xC1 would come before \xE0, but as
    // letters they sort the other way round. The two customer files differ in case alone, and both
    // stay.
    std::vector<std::string> expected = {"area.txt",  "CUSTOMER.DB", "Customer.DB",
                                         "orders.db", "\xE0.DB",     "\xC1.DB"};
    EXPECT_EQ(names.Names(), expected);
}

TEST(TablesPage, DerivedAndCorrectedNames) {
    // Sorted: CUSTOMER.DB, customer.dbf, ORDER.DB, USER.TXT, Счёт №1.DB (cp1251).
    TablesFixture f({"ORDER.DB", "customer.dbf", "CUSTOMER.DB",
                     "\xD1\xF7\xB8\xF2 \xB9"
                     "1.DB",
                     "USER.TXT"});
    ASSERT_EQ(f.tables.Count(), 5);
    EXPECT_EQ(f.tables[0].SourceName.str(), "CUSTOMER.DB");
    // Both customer files give CUSTOMER, so the second gets a 2. ORDER and USER are reserved and
    // take a T in front. In the last name the blank becomes an underscore and the number sign
    // drops out.
    EXPECT_EQ(f.NewNames(),
              (std::vector<std::string>{"CUSTOMER", "CUSTOMER2", "TORDER", "TUSER", "SCHT_1"}));
    // The chooser holds the names as they were before the pass.
    EXPECT_EQ(f.chooser.Items[4], "Scht_1");
    // Five tables and the title row.
    EXPECT_EQ(f.page.sgrTables.RowCount(), 6);
    EXPECT_EQ(f.page.sgrTables.Cell(1, 5),
              "\xD0\xA1\xD1\x87\xD1\x91\xD1\x82 \xE2\x84\x96"
              "1.DB");
    EXPECT_EQ(f.page.sgrTables.Cell(3, 2), "+");
}

TEST(TablesPage, RunsOfEqualNames) {
    struct Case {
        std::vector<std::string> new_names;
        std::vector<bool> use;
        std::vector<std::string> expected;
    } cases[] = {
        // An unused table between equal names does not break their run.
        {{"A", "B", "A"}, {true, false, true}, {"A", "B", "A2"}},
        // Equal names are told apart wherever they stand among the used tables.
        {{"A", "B", "A"}, {true, true, true}, {"A", "B", "A2"}},
        // Numbers go on past 9.
        {{"X", "X", "X", "X", "X", "X", "X", "X", "X", "X"},
         std::vector<bool>(10, true),
         {"X", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "X10"}},
        // A name of 31 characters takes the number by giving up its last characters.
        {{std::string(31, 'L'), std::string(31, 'L')},
         {true, true},
         {std::string(31, 'L'), std::string(30, 'L') + "2"}},
        // A name already unique stays, also when it looks like a numbered one.
        {{"A2", "A", "A"}, {true, true, true}, {"A2", "A", "A3"}},
        // Unused tables neither take a name nor get one.
        {{"A", "A", "A"}, {false, true, true}, {"A", "A", "A2"}},
    };
    for (const Case& c : cases) {
        // Starts empty and receives finished names, so the case tests the numbering alone and not
        // how a name is derived from a file.
        TablesFixture f({});
        for (std::size_t i = 0; i < c.new_names.size(); ++i) {
            f.tables.Add({"T" + std::to_string(i), c.new_names[i], c.use[i]});
        }
        f.page.CorrectTableNames();
        EXPECT_EQ(f.NewNames(), c.expected);
    }
}

TEST(TablesPage, EveryUsedTableGetsAValidDistinctName) {
    // As long as a table name may be. An added A or B falls off when the name is cut, which makes
    // the two files equal; the second then gives up its last Q for a 2.
    const std::string q31(31, 'Q');
    struct Case {
        const char* why;
        std::vector<std::string> names;  // as the correction meets them, in table order
        // A name that does not start with a letter gets a T in front. If nothing is left, the
        // table's place, counted from 1, follows the T: the second entry becomes T2 and the fourth
        // T4.
        std::vector<std::string> expected;
    } cases[] = {
        {"no Latin letter first, or nothing left after transliteration",
         {"1.DB", "\xB9.DB", "_x.DB", "$.TXT"},  // "№.DB"
         {"T1", "T2", "T_X", "T4"}},
        {"words only the server reserves",
         {"CASE.DB", "ROWS.DB", "Rows2.DB"},
         {"TCASE", "TROWS", "ROWS2"}},
        {"equal after transliteration, with other tables between",
         {"A-B.DB", "X.DB", "AB.DB", "A B.TXT", "Y.DB", "A_B.TXT", "\xD9\xE8.TXT", "Z.DB",
          "SCHI.TXT"},
         {"AB", "X", "AB2", "A_B", "Y", "A_B2", "SCHI", "Z", "SCHI2"}},
        {"equal in the first 31 characters",
         {q31 + "A.DB", "M.DB", q31 + "B.DB"},
         {q31, "M", std::string(30, 'Q') + "2"}},
    };
    for (const Case& c : cases) {
        TablesFixture f({});
        for (const std::string& name : c.names)  // as the list is built
            f.tables.Add({name, TablesPage::DeriveName(name), true});
        // A hyphen is dropped while a blank becomes an underscore, so A-B meets AB, and A B meets
        // A_B. The later table of each pair gets the 2.
        f.page.CorrectTableNames();
        EXPECT_EQ(f.NewNames(), c.expected) << c.why;
    }
}

TEST(TablesPage, AutoCorrectStoresTypedNamesAndUseMarks) {
    TablesFixture f({"A.DB", "B.DB", "C.DB"});
    Grid& g = f.page.sgrTables;
    // Typed text is treated like a file name: the part after the dot goes, the blank becomes an
    // underscore and the letters are upper-cased.
    g.SetCell(2, 1, "my new.name");
    g.SetCell(3, 2, "");
    // Text other than the plus sign counts as a mark too, and the refill turns it into a plus.
    g.SetCell(3, 3, "x");
    g.SetCell(2, 3, std::string(40, 'c'));
    // Stores the grid, corrects the names and fills the grid again. Without the store first, the
    // correction would work on the old names and the refill would wipe out the edits.
    f.page.btnCorrectTableDataClick();
    EXPECT_EQ(f.tables[0].NewName.str(), "MY_NEW");
    EXPECT_FALSE(f.tables[1].Use);
    EXPECT_TRUE(f.tables[2].Use);
    EXPECT_EQ(f.tables[2].NewName.str(), std::string(31, 'C'));
    EXPECT_EQ(g.Cell(3, 3), "+");
}

TEST(TablesPage, DoubleClickTogglesOnlyTheUseColumnOfDataRows) {
    TablesFixture f({"A.DB"});
    Grid& g = f.page.sgrTables;
    // The handler acts on the cell at Col and Row. The use column toggles both ways, the name
    // column stays as it is, and in row 0 the title must not be taken for a mark.
    g.Col = 3;
    g.Row = 1;
    f.page.sgrTablesDblClick();
    EXPECT_EQ(g.Cell(3, 1), "");
    EXPECT_EQ(f.page.CellPictureAt(3, 1), CellPicture::None);
    f.page.sgrTablesDblClick();
    EXPECT_EQ(g.Cell(3, 1), "+");
    EXPECT_EQ(f.page.CellPictureAt(3, 1), CellPicture::Checked);
    g.Col = 2;
    f.page.sgrTablesDblClick();
    EXPECT_EQ(g.Cell(2, 1), "A");
    g.Col = 3;
    g.Row = 0;
    f.page.sgrTablesDblClick();
    EXPECT_EQ(g.Cell(3, 0), "Use");
    // The new name can be selected for editing, the source name cannot.
    EXPECT_TRUE(f.page.sgrTablesSelectCell(2, 1));
    EXPECT_FALSE(f.page.sgrTablesSelectCell(1, 1));
}

// A source without tables is no error: the lists stay empty, and the grid still has its titles.
TEST(TablesPage, EmptySourceShowsTheTitleRowAlone) {
    TablesFixture f({});
    EXPECT_EQ(f.tables.Count(), 0);
    EXPECT_EQ(f.page.sgrTables.RowCount(), 1);
    EXPECT_TRUE(f.chooser.Items.empty());
    EXPECT_EQ(f.page.sgrTables.Cell(1, 0), "Table Name");
}

}  // namespace
}  // namespace dorvask
