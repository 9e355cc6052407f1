/*
 * Checks how the fields page shows one table's fields and indexes, corrects their names and takes
 * edits back. FillFieldsPage copies a table from the shared lists into two grids, and
 * StoreFieldsPage reads the same grids back, so a store belongs after a fill of the same table.
 * CorrectFieldNames works on the lists directly, one table at a time, and CorrectIndexNames then
 * makes index names unique across the used tables. Fields, indexes and domains are linked by their
 * positions in these lists, not by name.
 */
#include "source/fields_page.h"

#include <gtest/gtest.h>

#include "model/types.h"

namespace dorvask {
namespace {

// CUSTOMER (used): CustNo (primary key), Date, имя (Cyrillic, lower case), Name; indexes: an
// unnamed primary on CustNo, "custno" on CustNo, "ORDER" on Name. A second table follows.
struct FieldsFixture {
    TTableDataList tables;
    TFieldDataList fields;
    TIndexDataList indexes;
    TDomainDataList domains;
    // Shared with the page, which writes the new position here when another table is chosen.
    std::int32_t current = 0;
    CheckBox upper_case;
    ComboBox type_chooser;
    FieldsPage page{tables, fields, indexes, domains, current, upper_case, type_chooser};

    FieldsFixture() {
        upper_case.Checked = true;
        // The third table is unused: its index names do not count as taken, and choosing it does
        // not switch the page.
        tables.Add({"CUSTOMER.DB", "CUSTOMER", true});
        tables.Add({"ITEMS.DB", "ITEMS", true});
        tables.Add({"OLD.DB", "OLD", false});
        AddField(0, "CustNo", ftInteger);
        AddField(0, "Date", ftDate);
        AddField(0, "\xE8\xEC\xFF", ftString, 20);
        AddField(0, "Name", ftString, 30);
        AddField(1, "Qty", ftSmallint);
        // The numbers are positions in the whole field list, not field numbers within the table.
        // So 3 is Name, and an index on the second table's Qty has to say 4.
        AddIndex(0, "", {0}, kIndexPrimary | kIndexUnique);
        AddIndex(0, "custno", {0}, 0);
        AddIndex(0, "ORDER", {3}, 0);
        // One checked and one unchecked domain, at positions 0 and 1; the grid shows the name of
        // the checked one alone.
        TDomainData d;
        d.Name = "D_NAME";
        d.Checked = true;
        domains.Add(d);
        d.Name = "D_OFF";
        d.Checked = false;
        domains.Add(d);
    }
    void AddField(std::int32_t table, const char* name, int type, int size = 0) {
        TFieldData f;
        f.TableIndex = table;
        f.FieldNo = 1;
        // Counts the fields this table already has, so numbers run from 1 within each table. Qty
        // gets 1 although four fields precede it in the list.
        for (const TFieldData& g : fields)
            f.FieldNo += g.TableIndex == table;
        f.DomainIndex = -1;
        f.SourceName = name;
        f.NewName = name;
        f.FieldType = static_cast<std::uint8_t>(type);
        f.Size = static_cast<std::uint16_t>(size);
        f.Checked = true;
        fields.Add(f);
    }
    void AddIndex(std::int32_t table, const char* name, std::vector<int> positions, int options) {
        TIndexData x;
        x.TableIndex = table;
        x.IndexNo = 1;
        // Index numbers also start at 1 in each table. An index whose name has nothing usable is
        // later named by this number.
        for (const TIndexData& y : indexes)
            x.IndexNo += y.TableIndex == table;
        x.Name = name;
        for (int p : positions)
            x.FieldList.Add(p);
        x.Options = static_cast<std::uint8_t>(options);
        x.Checked = true;
        indexes.Add(x);
    }
};

TEST(FieldsPage, FillShowsFieldsAndIndexesOfOneTable) {
    FieldsFixture f;
    f.fields[3].DomainIndex = 0;
    f.fields[2].DomainIndex = 1;  // an unchecked domain shows nothing
    f.fields[1].DomainIndex = 9;  // no such domain (after the list was replaced)
    f.page.FillFieldsPage(0);
    const Grid& g = f.page.sgrFields;
    ASSERT_EQ(g.RowCount(), 5);
    // The fill shows the name transliterated but leaves the field itself alone; upper-casing
    // belongs to the correction.
    EXPECT_EQ(g.Cell(1, 3), "imya");
    EXPECT_EQ(g.Cell(2, 4), "D_NAME");
    EXPECT_EQ(g.Cell(2, 3), "");
    EXPECT_EQ(g.Cell(2, 2), "");
    EXPECT_EQ(g.Cell(3, 2), "ftDate");
    EXPECT_EQ(g.Cell(4, 4), "30");
    EXPECT_EQ(g.Cell(7, 1), "+") << "the primary index marks its field";
    EXPECT_EQ(g.Cell(9, 1), "CUSTOMER.DB");
    const Grid& x = f.page.sgrIndexes;
    ASSERT_EQ(x.RowCount(), 4);
    // The primary index has no name in the source, so it is shown as PK_ and the table's name.
    EXPECT_EQ(x.Cell(1, 1), "PK_CUSTOMER");
    EXPECT_EQ(x.Cell(2, 1), "CustNo");
    EXPECT_EQ(x.Cell(3, 1), "+");
    EXPECT_EQ(x.Cell(4, 1), "+");
    EXPECT_EQ(x.Cell(3, 2), "");
    // The same plus sign is drawn as a key or as a check mark depending on its column.
    EXPECT_EQ(f.page.IndexCellPicture(4, 1), CellPicture::Key);
    EXPECT_EQ(f.page.FieldCellPicture(7, 1), CellPicture::Key);
    EXPECT_EQ(f.page.FieldCellPicture(8, 2), CellPicture::Checked);

    // A table without indexes shows the title row alone, as does a position past the end.
    f.page.FillFieldsPage(1);
    EXPECT_EQ(f.page.sgrIndexes.RowCount(), 1);
    EXPECT_EQ(f.page.sgrFields.RowCount(), 2);
    // There are three tables, so 7 lies past the end. The fill empties the grid down to its
    // titles, and the store that follows must not reach into the lists.
    f.page.FillFieldsPage(7);
    EXPECT_EQ(f.page.sgrFields.RowCount(), 1);
    f.page.StoreFieldsPage(7);  // reaches nothing
}

TEST(FieldsPage, TheRulesColumnTellsWhatTheDestinationCarriesBesideTheData) {
    FieldsFixture f;
    f.fields[0].FieldType = ftAutoInc;
    f.fields[3].Default = "'none'";
    // The check is stored with VALUE for the column. The grid shows the field's own name in its
    // place, so this reads as Name <> ''.
    f.fields[3].Check = "VALUE <> ''";
    f.fields[3].Caption = "Customer";
    f.fields[3].Unmapped = "picture \"&&\"";
    f.page.FillFieldsPage(0);
    const Grid& g = f.page.sgrFields;
    EXPECT_EQ(g.Cell(FieldsPage::kRules, 0), "Rules");
    EXPECT_EQ(g.Cell(FieldsPage::kRules, 1), "generator");
    EXPECT_EQ(g.Cell(FieldsPage::kRules, 2), "");
    EXPECT_EQ(g.Cell(FieldsPage::kRules, 4),
              "default 'none'; check Name <> ''; caption; not carried: picture \"&&\"");
    // Typing into the column takes nothing back: the rules come from the source.
    f.page.sgrFields.SetCell(FieldsPage::kRules, 4, "");
    f.page.StoreFieldsPage(0);
    EXPECT_EQ(f.fields[3].Default, "'none'");
}

// The correction upper-cases, transliterates and then puts a letter before a reserved word: Date
// becomes FDATE. It names the table's indexes in the same call, after their own rules.
TEST(FieldsPage, CorrectionNamesFieldsAndIndexes) {
    FieldsFixture f;
    f.page.CorrectFieldNames(0);
    EXPECT_EQ(f.fields[0].NewName.str(), "CUSTNO");
    EXPECT_EQ(f.fields[1].NewName.str(), "FDATE");
    EXPECT_EQ(f.fields[2].NewName.str(), "imya") << "transliterated after upper-casing";
    EXPECT_EQ(f.indexes[0].Name.str(), "PK_CUSTOMER");
    // The index name equals a field name apart from case, so the first three letters of the table
    // go in front. The rest keeps its lower case, since index names are not upper-cased.
    EXPECT_EQ(f.indexes[1].Name.str(), "CUScustno") << "named like a field";
    EXPECT_EQ(f.indexes[2].Name.str(), "IORDER");
    f.page.CorrectFieldNames(0);
    EXPECT_EQ(f.fields[2].NewName.str(), "IMYA") << "the next correction upper-cases it";
    EXPECT_EQ(f.fields[4].NewName.str(), "Qty") << "other tables are untouched";
}

TEST(FieldsPage, EqualFieldNamesInATableAreToldApart) {
    FieldsFixture f;
    f.AddField(0, "custno", ftInteger);       // equal to CustNo once upper-cased
    f.AddField(0, "\xE8\xEC\xFF", ftString);  // имя again
    f.AddField(1, "CUSTNO", ftInteger);       // another table may have it
    f.page.CorrectFieldNames(0);
    f.page.CorrectFieldNames(1);
    // The number counts the holders of the name and is not the field number, which is 5 here. The
    // check stays within one table, so CUSTNO in the second table needs none.
    EXPECT_EQ(f.fields[5].NewName.str(), "CUSTNO2");
    EXPECT_EQ(f.fields[6].NewName.str(), "imya2");
    EXPECT_EQ(f.fields[7].NewName.str(), "CUSTNO");
    // Running the correction again must not number the names further. It upper-cases the
    // transliterated pair, and IMYA and IMYA2 still differ.
    f.page.CorrectFieldNames(0);  // a second pass keeps them
    EXPECT_EQ(f.fields[5].NewName.str(), "CUSTNO2");
    EXPECT_EQ(f.fields[2].NewName.str(), "IMYA");
    EXPECT_EQ(f.fields[6].NewName.str(), "IMYA2");
}

TEST(FieldsPage, EveryFieldAndIndexGetsAValidName) {
    FieldsFixture f;
    // Fields 5 to 9 of CUSTOMER; the last is named by signs alone, the one before by nothing.
    for (const char* name : {"1", "_x", "ROWS", "", "\xB9"})  // "№"
        f.AddField(0, name, ftInteger);
    f.AddIndex(0, "\xB9", {4}, 0);  // index 4, named by a sign alone
    f.AddIndex(0, "CASE", {5}, 0);
    // "$" is allowed unquoted after a first letter: it stays, the Cyrillic letters do not.
    f.AddIndex(0, "BY$NAME", {5}, 0);
    f.AddIndex(0, "\xCF\xCE$\xC8\xCC\xC5\xCD\xC8", {5}, 0);  // ПО$ИМЕНИ
    f.AddIndex(0, "$X", {5}, 0);
    f.page.CorrectFieldNames(0);
    std::vector<std::string> names;
    // Position 4 is Qty of the other table, which the test on TableIndex skips; the five new
    // fields follow from 5 on.
    for (std::int32_t p = 4; p < f.fields.Count(); ++p) {
        if (f.fields[p].TableIndex == 0) names.push_back(f.fields[p].NewName.str());
    }
    // A digit, an underscore or a reserved word gets an F in front. Where nothing usable is left,
    // the field number follows the F: the empty name is field 8 and the sign is field 9.
    EXPECT_EQ(names, (std::vector<std::string>{"F1", "F_X", "FROWS", "F8", "F9"}));
    EXPECT_EQ(f.indexes[3].Name.str(), "I4");
    EXPECT_EQ(f.indexes[4].Name.str(), "ICASE");
    EXPECT_EQ(f.indexes[5].Name.str(), "BY$NAME");
    EXPECT_EQ(f.indexes[6].Name.str(), "PO$IMENI");
    EXPECT_EQ(f.indexes[7].Name.str(), "I$X");

    // Typed into the grid and stored, the same names come out valid.
    f.page.FillFieldsPage(0);
    // The store trims the blanks at both ends and adds the letter, but keeps the case: F2nd.
    f.page.sgrFields.SetCell(1, 1, " 2nd ");
    // Nothing of the sign remains, so the field in row 2 is named after its number: F2.
    f.page.sgrFields.SetCell(1, 2, "\xE2\x84\x96");  // "№" in UTF-8
    // Reserved words are recognised in lower case too.
    f.page.sgrFields.SetCell(1, 3, "rows");
    f.page.StoreFieldsPage(0);
    EXPECT_EQ(f.fields[0].NewName.str(), "F2nd");
    EXPECT_EQ(f.fields[1].NewName.str(), "F2");
    EXPECT_EQ(f.fields[2].NewName.str(), "Frows");
}

TEST(FieldsPage, IndexNamesAreUniqueAcrossTheUsedTables) {
    FieldsFixture f;
    f.AddIndex(1, "BYNAME", {4}, 0);
    f.AddIndex(2, "BYNAME", {4}, 0);  // of the unused table: never created
    f.AddIndex(1, "byname", {4}, 0);
    f.AddIndex(0, "BYNAME", {3}, 0);
    // This name is 31 characters long. With PK_ in front the key name is cut back to 31, which
    // leaves 20 of the 23 X.
    f.tables[1].NewName = "CUSTOMER" + std::string(23, 'X');  // its key would be named alike
    f.AddIndex(1, "", {4}, kIndexPrimary);
    f.tables[0].NewName = "CUSTOMER" + std::string(23, 'X');
    for (std::int32_t t = 0; t < f.tables.Count(); ++t)
        f.page.CorrectFieldNames(t);
    // The check across tables has to follow the loop, because the key names are built from each
    // table's name in it.
    f.page.CorrectIndexNames();
    std::vector<std::string> names;
    for (const TIndexData& x : f.indexes)
        names.push_back(x.Name.str());
    const std::string pk = "PK_CUSTOMER" + std::string(20, 'X');
    // Case does not tell index names apart: byname is the second BYNAME and gets a 2, the next one
    // a 3, and each keeps its own case. The unused table's BYNAME is neither counted nor changed.
    // The second key name gives up its last X for the number.
    EXPECT_EQ(names, (std::vector<std::string>{pk, "CUScustno", "IORDER", "BYNAME", "BYNAME",
                                               "byname2", "BYNAME3", pk.substr(0, 30) + "2"}));
    f.page.CorrectIndexNames();  // unique names stay as they are
    EXPECT_EQ(f.indexes[5].Name.str(), "byname2");
}

TEST(FieldsPage, StoreTakesTheGridsBack) {
    FieldsFixture f;
    f.page.FillFieldsPage(0);
    Grid& g = f.page.sgrFields;
    g.SetCell(1, 1, "  cust id\t");
    g.SetCell(1, 2, "date");
    // The domain is found in spite of the blanks and the lower case.
    g.SetCell(2, 4, " d_name ");
    g.SetCell(2, 3, "NO_SUCH");
    g.SetCell(7, 1, "");  // the key mark of a primary-key field
    // A mark need not be a plus sign: the x counts as set, and the next fill shows it as a plus.
    g.SetCell(7, 4, "x");
    g.SetCell(6, 2, "+");
    g.SetCell(4, 4, "40");
    Grid& x = f.page.sgrIndexes;
    // An emptied index name is made anew, here as PK_CUSTOMER again.
    x.SetCell(1, 1, "");
    x.SetCell(6, 2, "");
    x.SetCell(4, 3, "+");
    // Set after the fill, so the grid knows nothing of it. The store then meets NO_SUCH in this
    // row and has to leave the 1 in place.
    f.fields[2].DomainIndex = 1;
    f.page.StoreFieldsPage(0);
    EXPECT_EQ(f.fields[0].NewName.str(), "cust_id") << "a blank is no part of a name";
    EXPECT_EQ(f.fields[1].NewName.str(), "Fdate");
    EXPECT_EQ(f.fields[3].DomainIndex, 0);
    EXPECT_EQ(f.fields[2].DomainIndex, 1) << "an unknown domain name leaves the assignment";
    EXPECT_FALSE(f.fields[0].InPrimaryKey);
    EXPECT_TRUE(f.fields[3].InPrimaryKey);
    EXPECT_TRUE(f.fields[1].Required);
    EXPECT_EQ(f.fields[3].Size, 40);
    EXPECT_EQ(f.indexes[0].Name.str(), "PK_CUSTOMER");
    EXPECT_FALSE(f.indexes[1].Checked);
    EXPECT_EQ(f.indexes[2].Options & kIndexUnique, kIndexUnique);
    // The next fill marks the key field of the primary index again.
    f.page.FillFieldsPage(0);
    EXPECT_EQ(g.Cell(7, 1), "+");
    EXPECT_EQ(g.Cell(7, 4), "+");
}

// The store goes row by row and takes the name before the size. A size that is empty, not a whole
// number or outside 16 bits, such as 70000 against a limit of 65535, throws in row 2. Rows already
// taken stay stored, and the grid keeps the bad text for the user to correct.
TEST(FieldsPage, BadSizeStopsTheStoreAfterWhatWasTakenBack) {
    for (const char* bad : {"", "12a", "70000", "-1"}) {
        FieldsFixture f;
        f.page.FillFieldsPage(0);
        Grid& g = f.page.sgrFields;
        g.SetCell(1, 1, "FIRST");
        g.SetCell(1, 2, "ZWEI");
        g.SetCell(4, 2, bad);
        g.SetCell(1, 3, "THIRD");
        EXPECT_THROW(f.page.StoreFieldsPage(0), std::runtime_error) << bad;
        EXPECT_EQ(f.fields[0].NewName.str(), "FIRST");
        EXPECT_EQ(f.fields[1].NewName.str(), "ZWEI") << "the failing field's name is taken";
        EXPECT_EQ(f.fields[2].NewName.str(), "\xE8\xEC\xFF") << "later fields keep theirs";
        EXPECT_EQ(g.Cell(4, 2), bad);
    }
}

// After a move the row number no longer equals the index's place in its table. The store has to
// follow the link that moved with the row, or unchecking ORDER in row 1 would uncheck the primary
// index.
TEST(FieldsPage, MovedIndexRowsKeepTheirIndexes) {
    FieldsFixture f;
    f.page.FillFieldsPage(0);
    f.page.MoveIndexRow(3, 1);  // ORDER's row now first
    Grid& x = f.page.sgrIndexes;
    EXPECT_EQ(x.Cell(1, 1), "ORDER");
    x.SetCell(6, 1, "");  // uncheck ORDER in its new row
    f.page.StoreFieldsPage(0);
    EXPECT_TRUE(f.indexes[0].Checked);
    EXPECT_TRUE(f.indexes[1].Checked);
    EXPECT_FALSE(f.indexes[2].Checked);
    EXPECT_EQ(f.indexes[2].Name.str(), "ORDER");
    EXPECT_EQ(f.indexes[0].Name.str(), "PK_CUSTOMER");
}

TEST(FieldsPage, TableChooser) {
    FieldsFixture f;
    f.page.FillFieldsPage(0);
    f.page.sgrFields.SetCell(1, 1, "KEPT");
    // The grids are stored under the table they show before the choice is looked at, so an edit is
    // kept even when the chosen table is refused.
    f.page.cbxSTableNames.ItemIndex = 2;  // an unused table: stores, keeps the grids
    f.page.cbxSTableNamesChange();
    EXPECT_EQ(f.fields[0].NewName.str(), "KEPT");
    EXPECT_EQ(f.current, 0);
    EXPECT_EQ(f.page.sgrFields.RowCount(), 5);
    f.page.cbxSTableNames.ItemIndex = 1;
    f.page.cbxSTableNamesChange();
    EXPECT_EQ(f.current, 1);
    EXPECT_EQ(f.page.sgrFields.Cell(1, 1), "Qty");
    EXPECT_EQ(f.page.FirstUsedTable(), 0);
}

TEST(FieldsPage, DoubleClicksAndChoosers) {
    FieldsFixture f;
    f.page.FillFieldsPage(0);
    Grid& g = f.page.sgrFields;
    g.Row = 2;
    // These three columns are marks, and a double click flips them. Column 1 holds text and must
    // come through unchanged.
    for (int col : {6, 7, 8}) {
        g.Col = col;
        std::string before = g.Cell(col, 2);
        f.page.sgrFieldsDblClick();
        EXPECT_NE(g.Cell(col, 2), before) << col;
    }
    g.Col = 1;
    f.page.sgrFieldsDblClick();
    EXPECT_EQ(g.Cell(1, 2), "Date");

    f.page.sgrFieldsFocusCell(2, 4);
    EXPECT_TRUE(f.page.cbxDomainName.Visible);
    // The source type is shown, not chosen: a field's type is its domain's.
    f.type_chooser.Visible = true;
    // Moving to the type column hides the domain chooser and the type chooser alike, because that
    // column is read-only.
    f.page.sgrFieldsFocusCell(3, 4);
    EXPECT_FALSE(f.page.cbxDomainName.Visible);
    EXPECT_FALSE(f.type_chooser.Visible);
    EXPECT_EQ(g.ReadOnlyCols,
              (std::vector<int>{FieldsPage::kType, FieldsPage::kTableName, FieldsPage::kRules}));
    // The change handler writes the chosen domain into the current row, so the row is set first.
    g.Row = 4;
    f.page.cbxDomainName.Text = "D_NAME";
    f.page.cbxDomainNameChange();
    EXPECT_EQ(g.Cell(2, 4), "D_NAME");
    // The type column is not stored: the source type stays.
    f.page.StoreFieldsPage(0);
    EXPECT_EQ(f.fields[3].FieldType, ftString);
}

}  // namespace
}  // namespace dorvask
