/*
 * Exercises the domains page from outside: a test puts fields into shared lists, sets the option
 * buttons, derives domains and compares the list, the field links and the grid with expected
 * values. DeriveDomains groups the fields and writes both the domain list and each field's
 * DomainIndex; FillDomainsGrid then shows one row per domain, and StoreDomainsGrid takes edited
 * cells back. The page works on the fixture's own lists, so a test reads results from the fixture
 * without asking the page. Controls raise no events here, so after setting a button or a cell
 * position a test calls the handler itself.
 */
#include "domains/domains_page.h"

#include <gtest/gtest.h>

#include "model/types.h"
#include "testkit/scripted_host.h"

namespace dorvask {
namespace {

// Owns everything the page is built over. The page must stay the last member: members are
// constructed in the order of declaration, so the lists, controls and host exist before the page
// receives them. The reader lambda captures this, so a copied or moved fixture would still read
// the destination of the first one.
struct DomainsFixture {
    TTableDataList tables;
    TFieldDataList fields;
    TDomainDataList domains;
    CheckBox server_domains;
    ComboBox domain_chooser;
    testkit::ScriptedHost host;
    TDomainDataList destination;  // what the destination "has"
    int destination_reads = 0;
    DomainsPage page{tables,
                     fields,
                     domains,
                     server_domains,
                     domain_chooser,
                     host,
                     [this](TDomainDataList& out) {
                         // Counts the reads so that a test can require exactly one per derivation.
                         // The domains are appended to whatever out already holds; nothing is
                         // cleared here.
                         ++destination_reads;
                         for (const TDomainData& d : destination)
                             out.Add(d);
                     }};

    // These two tables take positions 0 and 1, the values AddField expects as its table argument.
    // Their first three letters, CUS and ORD, turn up again in the test of the table-name prefix.
    DomainsFixture() {
        tables.Add({"CUSTOMER.DB", "CUSTOMER", true});
        tables.Add({"ORDERS.DB", "ORDERS", true});
    }
    // Appends one field, so its position in the list is the number of fields added before it.
    // Tests use that position in fields[n] and in a domain's FieldList. Type and size are narrowed
    // to 8 and 16 bits without a check.
    void AddField(std::int32_t table, const char* name, int type, int size = 0,
                  bool required = false) {
        TFieldData f;
        f.TableIndex = table;
        // No domain yet; the derivation has to replace this with a position in the domain list.
        f.DomainIndex = -1;
        f.NewName = name;
        f.SourceName = name;
        f.FieldType = static_cast<std::uint8_t>(type);
        f.Size = static_cast<std::uint16_t>(size);
        f.Required = required;
        fields.Add(f);
    }
    // Stands in for a radio group: the listed buttons are cleared first and the chosen one is set
    // last, so it may itself be in the list. A button left out keeps its state, so the list has to
    // name whichever one is checked at the time.
    void Choose(RadioButton& chosen, std::initializer_list<RadioButton*> group) {
        for (RadioButton* r : group)
            r->Checked = false;
        chosen.Checked = true;
    }
    // Reads the name column from row 1 on, since row 0 holds the titles. A grid with the title row
    // alone gives an empty vector.
    std::vector<std::string> GridNames() const {
        std::vector<std::string> out;
        for (int r = 1; r < page.sgrDomains.RowCount(); ++r)
            out.push_back(page.sgrDomains.Cell(1, r));
        return out;
    }
};

// Sharing needs an equal name and equal attributes. Fields 0 and 2 are both required integers
// named CUST_NO and meet in domain 0; the two CUST NAME fields differ in size, 30 against 40, and
// become domains 1 and 2; NOTE becomes domain 3.
TEST(DomainsPage, ForEveryFieldNameSharesEqualNamedFields) {
    DomainsFixture f;
    f.AddField(0, "CUST_NO", ftInteger, 0, true);
    f.AddField(0, "CUST NAME", ftString, 30);
    f.AddField(1, "CUST_NO", ftInteger, 0, true);
    f.AddField(1, "CUST NAME", ftString, 40);  // other size: a domain of its own
    f.AddField(1, "NOTE", ftString, 30);
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    ASSERT_EQ(f.domains.Count(), 4);
    // The list holds field positions as text, one to a line, each closed by CR LF.
    EXPECT_EQ(f.domains[0].FieldList.Text(), "0\r\n2\r\n");
    EXPECT_EQ(f.fields[2].DomainIndex, 0);
    EXPECT_EQ(f.fields[3].DomainIndex, 2);
    EXPECT_EQ(f.fields[4].DomainIndex, 3);
    // The blank in CUST NAME becomes an underscore. The second D_CUST_NAME is domain 2, and that
    // position is the number it gets.
    EXPECT_EQ(f.GridNames(),
              (std::vector<std::string>{"D_CUST_NO", "D_CUST_NAME", "D_CUST_NAME2", "D_NOTE"}));
    const Grid& g = f.page.sgrDomains;
    EXPECT_EQ(g.Cell(2, 1), "INTEGER");
    EXPECT_EQ(g.Cell(6, 1), "+");
    // Column 8 names the field of each entry in the domain's list, so a name shared by two tables
    // appears twice.
    EXPECT_EQ(g.Cell(8, 1), "CUST_NO, CUST_NO");
    EXPECT_EQ(g.Cell(9, 2), "ftString");
    EXPECT_EQ(g.Cell(10, 4), "+");
    // Five fields with at least one pump of the event queue for each give five calls or more. The
    // busy depth has to be back at zero, or the host would stay marked as busy.
    EXPECT_GT(f.host.process_events_calls, 4);
    EXPECT_EQ(f.host.busy_depth, 0);
}

// With grouping by type, field names no longer matter for sharing, only for naming: A and B become
// one domain called D_A after its first field. The required flag is part of the comparison, which
// keeps C apart from them.
TEST(DomainsPage, ForEveryFieldTypeSharesEqualAttributes) {
    DomainsFixture f;
    f.Choose(f.page.rbtnEveryFType, {&f.page.rbtnEveryFType, &f.page.rbtnEveryFieldName});
    f.AddField(0, "A", ftInteger);
    f.AddField(0, "B", ftInteger);
    f.AddField(1, "C", ftInteger, 0, true);  // required and optional never share
    f.AddField(1, "D", ftCurrency);
    f.AddField(1, "E", ftBCD);  // both become DECIMAL(9,2) but keep their source types
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    ASSERT_EQ(f.domains.Count(), 4);
    EXPECT_EQ(f.GridNames(), (std::vector<std::string>{"D_A", "D_C", "D_D", "D_E"}));
    // The field was added with size 0, so the 9 and the 2 come from the derivation and not from
    // the source.
    EXPECT_EQ(f.domains[2].Size, 9);
    EXPECT_EQ(f.domains[2].Scale, 2);
}

// For ftBCD the size given here is the number of decimal places. Two places give NUMERIC ( 9, 2 ),
// four and six give a precision of 18, and twelve go to DOUBLE PRECISION. The domain name is
// D_NUMERIC in each case, so it does not tell which type was chosen.
TEST(DomainsPage, FloatAndBcdDomainsAreNamedNumericAndKeepEveryPlace) {
    DomainsFixture f;
    f.Choose(f.page.rbtnEveryFType, {&f.page.rbtnEveryFType, &f.page.rbtnEveryFieldName});
    f.Choose(f.page.rbtnDNameType,
             {&f.page.rbtnDNameNone, &f.page.rbtnDNameType, &f.page.rbtnDNameField});
    f.AddField(0, "F", ftFloat);
    f.AddField(0, "B2", ftBCD, 2);
    f.AddField(0, "B4", ftBCD, 4);
    f.AddField(1, "B12", ftBCD, 12);
    f.AddField(1, "B6", ftBCD, 6);
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    EXPECT_EQ(f.GridNames(), (std::vector<std::string>{"D_NUMERIC", "D_NUMERIC1", "D_NUMERIC2",
                                                       "D_NUMERIC3", "D_NUMERIC4"}));
    // Storing before the types are read shows that they also survive the way through the grid's
    // text.
    f.page.StoreDomainsGrid();
    std::vector<std::string> types;
    for (const TDomainData& d : f.domains)
        types.push_back(TypeText(d));
    EXPECT_EQ(types,
              (std::vector<std::string>{"DOUBLE PRECISION", "NUMERIC ( 9, 2 )", "NUMERIC ( 18, 4 )",
                                        "DOUBLE PRECISION", "NUMERIC ( 18, 6 )"}));
}

TEST(DomainsPage, NamingOptions) {
    // One set of options and the names it must produce. The five fields are the same in each case,
    // so the expected lists can be compared column by column.
    struct Case {
        const char* what;
        std::function<void(DomainsFixture&)> choose;
        std::vector<std::string> names;
    } cases[] = {
        {"by field type, no suffix",
         [](DomainsFixture& f) {
             f.Choose(f.page.rbtnDNameType,
                      {&f.page.rbtnDNameNone, &f.page.rbtnDNameType, &f.page.rbtnDNameField});
         },
         // Shown as they are stored: equal names get the domain's position.
         {"D_INTEGER", "D_INTEGER1", "D_CHAR", "D_CHAR3", "D_DATE"}},
        {"by field type, by number",
         [](DomainsFixture& f) {
             // With the number suffix each domain carries its position, counted from 0, whether or
             // not its name clashes. The names are then distinct already and get no further
             // number.
             f.Choose(f.page.rbtnDNameType,
                      {&f.page.rbtnDNameNone, &f.page.rbtnDNameType, &f.page.rbtnDNameField});
             f.Choose(f.page.rbtnSuffixNum,
                      {&f.page.rbtnSuffixNone, &f.page.rbtnSuffixNum, &f.page.rbtnSuffixLen});
         },
         {"D_INTEGER0", "D_INTEGER1", "D_CHAR2", "D_CHAR3", "D_DATE4"}},
        {"prefix by table name",
         [](DomainsFixture& f) {
             // The prefix is the first three letters of the table name. It tells the two ID
             // domains apart as CUS_ID and ORD_ID, so neither needs a number.
             f.Choose(f.page.rbtnPrefixTab, {&f.page.rbtnPrefixNone, &f.page.rbtnPrefixTab,
                                             &f.page.rbtnPrefixFld, &f.page.rbtnPrefixUser});
         },
         {"CUS_ID", "ORD_ID", "CUS_NAME", "ORD_NOTE", "ORD_DATE"}},
        {"prefix by field name, no name",
         [](DomainsFixture& f) {
             // The first three letters of the field name are all that is left once the name part
             // is off. NOTE would give NOT, a reserved word, so a D goes in front: DNOT. The
             // second ID is domain 1 and becomes ID1.
             f.Choose(f.page.rbtnPrefixFld, {&f.page.rbtnPrefixNone, &f.page.rbtnPrefixTab,
                                             &f.page.rbtnPrefixFld, &f.page.rbtnPrefixUser});
             f.Choose(f.page.rbtnDNameNone,
                      {&f.page.rbtnDNameNone, &f.page.rbtnDNameType, &f.page.rbtnDNameField});
         },
         {"ID", "ID1", "NAM", "DNOT", "DAT"}},
        {"no prefix: a reserved word is shown as it is stored",
         [](DomainsFixture& f) {
             f.Choose(f.page.rbtnPrefixNone, {&f.page.rbtnPrefixNone, &f.page.rbtnPrefixTab,
                                              &f.page.rbtnPrefixFld, &f.page.rbtnPrefixUser});
         },
         {"ID", "ID1", "NAME", "NOTE", "DDATE"}},
        {"by char length",
         [](DomainsFixture& f) { f.page.chkDNameCharLen.Checked = true; },
         {"D_ID", "D_ID1", "D_CHAR20", "D_VARCHAR21", "D_DATE"}},
        {"suffix by char length",
         [](DomainsFixture& f) {
             // Only the character fields have a length to append: NAME becomes D_NAME20, while the
             // second ID still gets its position as D_ID1.
             f.Choose(f.page.rbtnSuffixLen,
                      {&f.page.rbtnSuffixNone, &f.page.rbtnSuffixNum, &f.page.rbtnSuffixLen});
         },
         {"D_ID", "D_ID1", "D_NAME20", "D_NOTE21", "D_DATE"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, because the buttons chosen in one would otherwise carry
        // over into the next.
        DomainsFixture f;
        // Required here and optional on the next line, so the two ID fields stay separate domains
        // and their names clash on purpose.
        f.AddField(0, "ID", ftInteger, 0, true);
        f.AddField(1, "ID", ftInteger);
        // Lengths 20 and 21 lie on either side of the change from CHAR to VARCHAR in the case by
        // char length. Naming by field type alone calls both of them CHAR.
        f.AddField(0, "NAME", ftString, 20);
        f.AddField(1, "NOTE", ftString, 21);
        f.AddField(1, "DATE", ftDate);
        c.choose(f);
        f.page.DeriveDomains();
        f.page.FillDomainsGrid();
        EXPECT_EQ(f.GridNames(), c.names) << c.what;
    }
}

// Edits live in the grid until StoreDomainsGrid runs. That call makes the names valid, turns type
// text into type codes and reads the marks; the later part follows the stored values through
// AutoCorrect and a change of naming option.
TEST(DomainsPage, StoreCorrectsNamesAndTypes) {
    DomainsFixture f;
    f.AddField(0, "DATE", ftDate);
    f.AddField(0, "SUM", ftFloat);
    f.AddField(0, "X", ftInteger);
    f.Choose(f.page.rbtnPrefixNone, {&f.page.rbtnPrefixNone, &f.page.rbtnPrefixUser});
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    Grid& g = f.page.sgrDomains;
    // The grid holds UTF-8. On storing, the name is transliterated and upper-cased to SUMMA.
    g.SetCell(1, 2, "\xD0\xA1\xD1\x83\xD0\xBC\xD0\xBC\xD0\xB0");  // "Сумма"
    // The field behind this row is a float. The store takes the typed type as it is and does not
    // hold it against the source.
    g.SetCell(2, 2, "VARCHAR");
    // Text that names no type is no error: it is stored as tcUnknown and shown as UNKNOWN after
    // the next fill.
    g.SetCell(2, 3, "no type");
    // The double click takes its cell from Col and Row, so both must be set before the handler is
    // called.
    g.Col = 6;
    g.Row = 1;
    f.page.sgrDomainsDblClick();  // "not Null" on
    g.Col = 10;
    g.Row = 3;
    f.page.sgrDomainsDblClick();  // "Check" off
    EXPECT_EQ(f.page.CellPictureAt(10, 3), CellPicture::None);
    EXPECT_EQ(f.page.CellPictureAt(10, 1), CellPicture::Checked);
    f.page.StoreDomainsGrid();
    EXPECT_EQ(f.domains[0].Name.str(), "DDATE");
    EXPECT_EQ(f.domains[1].Name.str(), "SUMMA");
    EXPECT_EQ(f.domains[1].TypeCode, tcVarchar);
    EXPECT_EQ(f.domains[2].TypeCode, tcUnknown);
    EXPECT_TRUE(f.domains[0].NotNull);
    EXPECT_TRUE(f.domains[0].Checked);
    EXPECT_FALSE(f.domains[2].Checked);
    // AutoCorrect stores, then shows what it stored: the edits stay.
    f.page.btnDomainAutoCorrectClick();
    EXPECT_EQ(g.Cell(1, 2), "SUMMA");
    EXPECT_EQ(g.Cell(2, 2), "VARCHAR");
    EXPECT_EQ(g.Cell(2, 3), "UNKNOWN");
    EXPECT_EQ(g.Cell(6, 1), "+");
    EXPECT_EQ(g.Cell(10, 3), "");
    EXPECT_EQ(f.domains[1].TypeCode, tcVarchar);
    // A naming option then generates the names anew and leaves types and marks alone.
    f.Choose(f.page.rbtnPrefixUser, {&f.page.rbtnPrefixNone, &f.page.rbtnPrefixUser});
    // The handler does the renaming; checking the button alone changes nothing. The typed SUMMA is
    // lost, because the new name is built from the field name SUM.
    f.page.NamingOptionClick();
    EXPECT_EQ(g.Cell(1, 2), "D_SUM");
    EXPECT_EQ(g.Cell(2, 2), "VARCHAR");
    EXPECT_EQ(g.Cell(10, 3), "");
}

TEST(DomainsPage, StoredNamesAreMadeUnique) {
    DomainsFixture f;
    f.AddField(0, "STATE", ftString, 2);
    f.AddField(1, "STATE", ftString, 3);  // same name, other size: a domain of its own
    f.AddField(1, "X", ftInteger);
    f.Choose(f.page.rbtnDNameType,
             {&f.page.rbtnDNameNone, &f.page.rbtnDNameType, &f.page.rbtnDNameField});
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    // Domains 0 and 1 get the same text. The first keeps it, and the second takes its position as
    // a number: D_STATE1.
    f.page.sgrDomains.SetCell(1, 1, "D_STATE");
    f.page.sgrDomains.SetCell(1, 2, "D_STATE");
    // 31 characters are accepted whole when the name is unique.
    f.page.sgrDomains.SetCell(1, 3, std::string(31, 'Z'));
    f.page.StoreDomainsGrid();
    EXPECT_EQ(f.domains[0].Name.str(), "D_STATE");
    EXPECT_EQ(f.domains[1].Name.str(), "D_STATE1");
    EXPECT_EQ(f.domains[2].Name.str(), std::string(31, 'Z'));
    // Now domains 1 and 2 hold the same 31 characters. Domain 2 needs room for its number within
    // that length, so one Z gives way: 30 of them and a 2.
    f.page.sgrDomains.SetCell(1, 2, std::string(31, 'Z'));
    f.page.sgrDomains.SetCell(1, 3, std::string(31, 'Z'));
    f.page.StoreDomainsGrid();
    EXPECT_EQ(f.domains[2].Name.str(), std::string(30, 'Z') + "2") << "cut to make room";
}

// A name that is empty or does not begin with a letter gets a D in front. The sign alone leaves
// nothing and becomes D1; the field named 1 also becomes D1, finds it taken and adds its position
// 1, which makes D11.
TEST(DomainsPage, EveryDomainGetsAValidNameAndARealType) {
    DomainsFixture f;
    f.AddField(0, "\xB9", ftInteger);  // "№": nothing left after transliteration
    f.AddField(0, "1", ftSmallint);
    f.AddField(0, "_x", ftDate);
    f.AddField(0, "ROWS", ftFloat);
    // A declared length of 10 does not make this a character type; it becomes a blob like the
    // picture field, while the memo becomes a text blob.
    f.AddField(1, "BIN", ftVarBytes, 10);  // Visual FoxPro varbinary
    f.AddField(1, "NOTES", ftMemo);
    f.AddField(1, "PIC", ftGraphic);
    f.AddField(1, "ODD", ftUnknown);
    f.Choose(f.page.rbtnPrefixNone, {&f.page.rbtnPrefixNone, &f.page.rbtnPrefixUser});
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    const std::vector<std::string> shown = f.GridNames();
    EXPECT_EQ(shown, (std::vector<std::string>{"D1", "D11", "D_X", "DROWS", "BIN", "NOTES", "PIC",
                                               "ODD"}));
    f.page.StoreDomainsGrid();
    std::vector<std::string> stored;
    for (const TDomainData& d : f.domains)
        stored.push_back(d.Name.str());
    EXPECT_EQ(stored, shown) << "the grid shows what the script gets";
    EXPECT_EQ(f.domains[4].TypeCode, tcBlob);
    EXPECT_EQ(f.domains[5].TypeCode, tcBlobText);
    EXPECT_EQ(f.domains[6].TypeCode, tcBlob);
    EXPECT_EQ(f.domains[7].TypeCode, tcUnknown);
}

// Domains read from the destination enter the list before the derived ones, used or not. CODE
// matches the first by its attributes and points at it; OTHER is one character longer and gets a
// new domain at position 2.
TEST(DomainsPage, DestinationDomainsComeFirstAndKeepTheirNames) {
    DomainsFixture f;
    // Without this mark the page has no reason to call the reader, and destination_reads would
    // stay 0.
    f.server_domains.Checked = true;
    TDomainData existing;
    existing.Name = "D_CODE";
    existing.TypeCode = tcChar;  // what the page derives for a string field
    existing.FieldType = ftString;
    existing.Size = 40;
    existing.NotNull = true;
    existing.Existing = true;
    f.destination.Add(existing);
    existing.Name = "D_UNUSED";
    existing.Size = 5;
    f.destination.Add(existing);
    f.Choose(f.page.rbtnEveryFType, {&f.page.rbtnEveryFType, &f.page.rbtnEveryFieldName});
    f.AddField(0, "CODE", ftString, 40, true);
    f.AddField(0, "OTHER", ftString, 41, true);
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    EXPECT_EQ(f.destination_reads, 1);
    ASSERT_EQ(f.domains.Count(), 3);
    EXPECT_EQ(f.fields[0].DomainIndex, 0);
    EXPECT_EQ(f.GridNames(), (std::vector<std::string>{"D_CODE", "D_UNUSED", "D_OTHER"}));
    EXPECT_EQ(f.page.sgrDomains.Cell(2, 1), "CHAR");
    // No field uses D_UNUSED, so its field column is empty, yet the row stays.
    EXPECT_EQ(f.page.sgrDomains.Cell(8, 2), "");
    EXPECT_EQ(f.page.CellPictureAt(10, 2), CellPicture::Enabled);
    // The store passes over the name of an existing domain: the typed text is dropped and D_CODE
    // stays.
    f.page.sgrDomains.SetCell(1, 1, "RENAMED");
    f.page.StoreDomainsGrid();
    EXPECT_EQ(f.domains[0].Name.str(), "D_CODE");
    EXPECT_EQ(f.domains[0].TypeCode, tcChar);
}

// An empty field list is valid input: it gives no domains, and the grid keeps its title row.
TEST(DomainsPage, NoFieldsLeavesNoDomains) {
    DomainsFixture f;
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    EXPECT_EQ(f.domains.Count(), 0);
    EXPECT_EQ(f.page.sgrDomains.RowCount(), 1);
}

// The page pumps events while it derives, so a click can call back into it halfway through. Such a
// click has to return without effect; a nested run would call this hook again and disturb the list
// being built.
TEST(DomainsPage, ASecondDerivationCannotStartWhileOneRuns) {
    DomainsFixture f;
    for (int i = 0; i < 5; ++i)
        f.AddField(0, "F", ftInteger);
    int clicks = 0;
    f.host.on_process_events = [&] {
        ++clicks;
        f.page.DerivationModeClick();  // a click that reaches the page while events are pumped
        f.page.NamingOptionClick();
    };
    f.page.DeriveDomains();
    // One pump for each field. A nested derivation would raise this count, and it would also show
    // in the field list below.
    EXPECT_EQ(clicks, 5);
    ASSERT_EQ(f.domains.Count(), 1);
    EXPECT_EQ(f.domains[0].FieldList.size(), 5u);
    EXPECT_FALSE(f.page.Deriving());
}

// The reader's exception has to reach the caller, but only after the busy state and the deriving
// flag are undone. A flag left set would make the page ignore later clicks as if a derivation were
// still running.
TEST(DomainsPage, ADestinationErrorEndsTheDerivation) {
    DomainsFixture f;
    // A second page over the same lists and host, differing in its reader alone, so the host's
    // busy depth can be read from the fixture.
    DomainsPage failing{f.tables,
                        f.fields,
                        f.domains,
                        f.server_domains,
                        f.domain_chooser,
                        f.host,
                        [](TDomainDataList&) { throw std::runtime_error("unavailable database"); }};
    f.server_domains.Checked = true;
    f.AddField(0, "A", ftInteger);
    EXPECT_THROW(failing.DeriveDomains(), std::runtime_error);
    EXPECT_EQ(f.host.busy_depth, 0);
    EXPECT_FALSE(failing.Deriving());
}

// Focusing a type cell shows the page's own chooser with the cell's text and hides the other one
// passed to the page. Scrolling hides it again.
TEST(DomainsPage, TypeChooser) {
    DomainsFixture f;
    f.AddField(0, "A", ftInteger);
    f.page.DeriveDomains();
    f.page.FillDomainsGrid();
    f.domain_chooser.Visible = true;
    f.page.sgrDomainsFocusCell(2, 1);
    EXPECT_FALSE(f.domain_chooser.Visible);
    EXPECT_TRUE(f.page.cbxFieldType.Visible);
    EXPECT_EQ(f.page.cbxFieldType.Text, "INTEGER");
    f.page.sgrDomainsTopLeftChanged();
    EXPECT_FALSE(f.page.cbxFieldType.Visible);
    // The change handler writes to the grid's current row, and the earlier call to the focus
    // handler is no reason to count on that row being set.
    f.page.sgrDomains.Row = 1;
    f.page.cbxFieldType.Text = "SMALLINT";
    f.page.TypeChooserChange();
    EXPECT_EQ(f.page.sgrDomains.Cell(2, 1), "SMALLINT");
}

}  // namespace
}  // namespace dorvask
