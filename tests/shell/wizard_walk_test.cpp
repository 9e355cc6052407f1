// A forward walk over the real Paradox tables, as a user with default options makes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "descfile/ini_file.h"
#include "model/types.h"
#include "testkit/wizard_fixture.h"

namespace dorvask::testing {
namespace {

// Walks the migration wizard from page to page through a fixture that fires its buttons and checks
// the state left after each press. A source directory or alias is set first, then every Next loads
// the following page: tables, then fields with the domains derived from them, then names and types
// made ready for SQL, then the lists to create. The tests compare the wizard's own Tables, Fields
// and Domains with what its grids and check lists show and with the description file. Fields point
// to tables and domains by position, so most checks turn on those indexes. Choices that steer a
// derivation have to be set before the Next that carries it out.
std::vector<std::string> NewNames(const TTableDataList& tables) {
    std::vector<std::string> out;
    for (const TTableData& t : tables)
        out.push_back(t.NewName.str());
    return out;
}

TEST(WizardWalk, ToTheCreatingPageOverParadoxTables) {
    WizardFixture f;
    DORVASK_REQUIRE_FIXTURES();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());

    f.Next();  // Databases -> Tables
    // The tables stand in an order that is not that of the new names: TDECIMAL comes between
    // CUSTOMER and GENERAL. Positions in this list are the table indexes used further on, so
    // CUSTOMER is 3 and ROMAN8 is 9.
    EXPECT_EQ(NewNames(w.Tables),
              (std::vector<std::string>{"AREACODE", "AREACODES", "CONTACTS", "CUSTOMER", "TDECIMAL",
                                        "GENERAL", "HERCULES", "NOTE1251", "ORDERS", "ROMAN8",
                                        "SERVER"}));
    const Grid& tables = w.Get<Grid>("sgrTables");
    // Row 0 of a grid is its heading, so 11 tables give 12 rows and the table at index 9 is in row
    // 10. Cell takes the column first, then the row.
    EXPECT_EQ(tables.RowCount(), 12);
    EXPECT_EQ(tables.Cell(1, 10), "ROMAN8.db");
    EXPECT_EQ(w.fields.cbxSTableNames.Items.size(), 11u);

    f.Next();  // Tables -> Domains
    EXPECT_EQ(w.HelpTopic, 115);
    const std::int32_t customer = f.TableIndex("CUSTOMER.DB");
    // The index is used as a subscript and a combo position below, so a table that is not found
    // has to stop the test here.
    ASSERT_GE(customer, 0);
    // These point into w.Fields and are read again after later presses of Next, which is how the
    // corrected names show up through them. That holds only while the wizard changes the fields in
    // place and does not rebuild the list.
    std::vector<const TFieldData*> cust;
    for (const TFieldData& fd : w.Fields) {
        if (fd.TableIndex == customer) cust.push_back(&fd);
    }
    ASSERT_EQ(cust.size(), 10u);
    EXPECT_EQ(cust[0]->SourceName.str(), "CustNo");
    EXPECT_EQ(cust[0]->NewName.str(), "CUSTNO");
    EXPECT_EQ(cust[0]->FieldType, ftAutoInc);
    EXPECT_TRUE(cust[0]->InPrimaryKey);
    // The slash is still in the name on the Domains page. The next step takes it out, and the same
    // field then reads STATEPROV.
    EXPECT_EQ(cust[6]->NewName.str(), "STATE/PROV");
    EXPECT_EQ(cust[8]->FieldType, ftMemo);
    EXPECT_EQ(cust[9]->FieldNo, 10);
    for (const TFieldData& fd : w.Fields) {
        ASSERT_TRUE(w.Domains.Contains(fd.DomainIndex));
        // Field and domain refer to each other: the field holds the domain's index, and the
        // domain's FieldList holds the field's position as a line of text. The position is the
        // distance from the first element, so field 12 is looked for as "12" with its line end.
        EXPECT_TRUE(w.Domains[fd.DomainIndex].FieldList.Text().find(
                        std::to_string(&fd - &*w.Fields.begin()) + "\r\n") != std::string::npos);
    }
    const Grid& domains = w.Get<Grid>("sgrDomains");
    EXPECT_EQ(domains.RowCount(), w.Domains.Count() + 1);
    EXPECT_EQ(domains.Cell(1, cust[0]->DomainIndex + 1), "D_CUSTNO");
    EXPECT_EQ(domains.Cell(2, cust[0]->DomainIndex + 1), "INTEGER");

    f.Next();  // Domains -> Fields
    EXPECT_EQ(w.HelpTopic, 120);
    EXPECT_EQ(w.Domains[cust[0]->DomainIndex].Name.str(), "D_CUSTNO");
    // While the Domains page was open the type was checked as the grid's text. Once that page is
    // left, the domain has to carry the matching type code as well.
    EXPECT_EQ(w.Domains[cust[0]->DomainIndex].TypeCode, tcInteger);
    EXPECT_TRUE(w.Domains[cust[0]->DomainIndex].Checked);
    EXPECT_EQ(cust[6]->NewName.str(), "STATEPROV");
    EXPECT_EQ(cust[7]->NewName.str(), "ZIPPOSTAL_CODE");
    EXPECT_EQ(w.CurrentTable, 0);
    EXPECT_EQ(w.Get<Grid>("sgrFields").Cell(1, 1), "AREA_CODE") << "the first table is shown";

    // Switch the Fields page to CUSTOMER.
    w.fields.cbxSTableNames.ItemIndex = customer;
    // The Change event runs the page's handler, which moves CurrentTable to the combo's index and
    // fills both grids for that table.
    w.Fire("cbxSTableNames", EventKind::Change);
    EXPECT_EQ(w.CurrentTable, customer);
    const Grid& idx = w.Get<Grid>("sgrIndexes");
    // A heading and two indexes, the primary key first. The same two are expected as Index0 and
    // Index1 in the description file at the end.
    EXPECT_EQ(idx.RowCount(), 3);
    EXPECT_EQ(idx.Cell(1, 1), "PK_CUSTOMER");
    EXPECT_EQ(idx.Cell(1, 2), "CUSCity") << "an index named like a field";
    EXPECT_EQ(w.Get<Grid>("sgrFields").Cell(2, 1), "D_CUSTNO");

    f.Next();  // Fields -> Creating
    EXPECT_EQ(w.HelpTopic, 105);
    EXPECT_EQ(w.PageIndex(), 4);
    const CheckList& creating_tables = w.Get<CheckList>("clbxSTables");
    ASSERT_EQ(creating_tables.Items.size(), 11u);
    EXPECT_TRUE(creating_tables.Items[static_cast<std::size_t>(customer)].Checked);
    // Check lists have no heading row, so here the count is that of the domains themselves,
    // without the one added for grids.
    EXPECT_EQ(w.Get<CheckList>("clbxSDomains").Items.size(),
              static_cast<std::size_t>(w.Domains.Count()));
    // What the copy would do with each table's values is told before anything is written.
    const std::vector<std::string>& check = w.creating.memCheckData.Lines;
    ASSERT_FALSE(check.empty());
    for (const char* table : {"CUSTOMER.DB -> CUSTOMER: ", "ROMAN8.db -> ROMAN8: "}) {
        // With a start position of 0, rfind can match only at the beginning of the line, which
        // makes this a test for a prefix. The rest of the line, after the colon, is left open.
        EXPECT_TRUE(std::any_of(check.begin(), check.end(), [&](const std::string& l) {
            return l.rfind(table, 0) == 0;
        })) << table;
    }
    EXPECT_EQ(check.back().rfind("11 tables: ", 0), 0u) << check.back();
    IniFile ini(w.DescriptionFileName);
    // The domains are already in the file when the Creating page shows, before the wizard is
    // closed. An entry has nine values here, while the older form read in a later test has four.
    EXPECT_EQ(ini.ReadString("Domains", "Domain0", ""),
              "\"D_AREA_CODE\",\"CHAR\",3,0,ftString,false,true,false");

    // Back walks down the help topics without redoing work.
    w.Fire("btnPrev");
    EXPECT_EQ(w.HelpTopic, 125) << "the Fields page reached again with Back";
    EXPECT_EQ(w.PageIndex(), 3);
    w.Fire("btnPrev");
    EXPECT_EQ(w.PageIndex(), 2);

    // Closing writes the description of every table.
    f.host.answers = {true};
    ASSERT_TRUE(w.CloseQuery());
    EXPECT_EQ(ini.ReadString("Tables", "Name3", ""), "CUSTOMER.DB");
    // The five values of the source's field, then what the Fields page made of it.
    EXPECT_EQ(ini.ReadString("CUSTOMER.DB", "Field0", ""),
              "\"CustNo\",ftAutoInc,0,0,false,\"CUSTNO\",true,true,\"D_CUSTNO\",0,0");
    // Only the first 33 characters are compared, which takes in the source's five values and the
    // start of the new name.
    EXPECT_EQ(ini.ReadString("CUSTOMER.DB", "Field8", "").substr(0, 33),
              "\"Comments\",ftMemo,100,0,false,\"CO");
    // The default "x" would come back if the key were absent, so an empty answer proves that
    // Field10 is there with no value. It closes the list after the ten fields, Field0 to Field9.
    EXPECT_EQ(ini.ReadString("CUSTOMER.DB", "Field10", "x"), "");
    EXPECT_EQ(ini.ReadString("CUSTOMER.DB", "Index0", ""), "PK_CUSTOMER");
    EXPECT_EQ(ini.ReadString("CUSTOMER.DB", "Index1", ""), "CUSCity");
    EXPECT_EQ(ini.ReadString("Init", "Directory", ""), f.ParadoxDb());
}

TEST(WizardWalk, HelpTopicsForwardAndBack) {
    WizardFixture f;
    DORVASK_REQUIRE_FIXTURES();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());
    // The destination has to exist before the walk, because the fifth Next leaves the Creating
    // page and that step fails when the destination cannot be reached.
    w.Fire("btnCreateIBDatabase");
    ASSERT_EQ(f.host.messages.back(),
              "Database " + w.databases.fedtDestDatabase.Text + " is created");
    f.host.messages.clear();
    std::vector<int> forward;
    for (int i = 0; i < 5; ++i) {
        f.Next();
        forward.push_back(w.HelpTopic);
    }
    // The topics of pages 1 to 5 in order. The Fields page gives 120 here but 125 when Back leads
    // to it.
    EXPECT_EQ(forward, (std::vector<int>{130, 115, 120, 105, 135}));
    EXPECT_EQ(w.PageIndex(), 5);
    EXPECT_FALSE(w.btnNext.Enabled);
    w.Fire("btnNext");  // disabled in the window; pressing it on the last page does nothing
    EXPECT_EQ(w.PageIndex(), 5);
    std::vector<int> back;
    for (int i = 0; i < 3; ++i) {
        w.Fire("btnPrev");
        back.push_back(w.HelpTopic);
    }
    // Each page shown after Back opens its own topic, as after Next.
    EXPECT_EQ(back, (std::vector<int>{105, 125, 115}));
    EXPECT_TRUE(w.btnNext.Enabled);
}

// A destination in a directory that does not exist does not disturb the first four steps. The
// fifth press fails, and then the page and its help topic must stay as they were, with exactly one
// error reported.
TEST(WizardWalk, AFailedPressLeavesThePage) {
    WizardFixture f;
    DORVASK_REQUIRE_FIXTURES();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb(), "no/such/dir/dest.fdb");
    for (int i = 0; i < 4; ++i)
        f.Next();
    ASSERT_EQ(w.PageIndex(), 4);
    w.Fire("btnNext");
    EXPECT_EQ(w.PageIndex(), 4);
    EXPECT_EQ(w.HelpTopic, 105);
    ASSERT_EQ(f.host.errors.size(), 1u);
}

TEST(WizardWalk, ThroughAnAlias) {
    testkit::TempDir d;
    DORVASK_REQUIRE_FIXTURES();
    // This fixture serves only to tell where the Paradox tables are, since the alias file has to
    // be written before the fixture under test is built from it.
    WizardFixture probe;
    testkit::WriteFile(d / "aliases.ini", "[PARADOX]\nPATH=" + probe.ParadoxDb() + "\n");
    WizardFixture f((d / "aliases.ini").string());
    Wizard& w = f.w();
    w.databases.cbxDatabaseAliases.Text = "PARADOX";
    f.Next();
    f.Next();
    EXPECT_EQ(w.Tables.Count(), 11);
    EXPECT_GT(w.Fields.Count(), 40);
    // The table is still addressed through the alias, not through the directory the alias stands
    // for.
    EXPECT_EQ(w.Table1.DatabaseName.kind, source::SourceId::Kind::Alias);
}

}  // namespace
}  // namespace dorvask::testing

namespace dorvask::testing {
namespace {

TEST(WizardWalk, ExistingDomainsOfTheDestinationJoinTheDerivation) {
    WizardFixture f;
    DORVASK_REQUIRE_FIXTURES();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());
    w.Fire("btnCreateIBDatabase");
    f.host.messages.clear();
    // The destination already has a date domain and one no field fits.
    w.IBTransaction1.Start();
    w.IBQuery1.SetText("CREATE DOMAIN D_DAY AS DATE");
    w.IBQuery1.Execute();
    w.IBQuery1.SetText("CREATE DOMAIN ZZ_UNUSED AS VARCHAR(7) NOT NULL");
    w.IBQuery1.Execute();
    // Other transactions see the new domains only after the commit, so it has to come before the
    // wizard reads them.
    w.IBTransaction1.Commit();
    f.Next();
    // This and the two choices below are set while the Tables page is open, because the next press
    // of Next derives the domains from them.
    w.tables.chkServerDomains.Checked = true;
    w.domains.rbtnEveryFieldName.Checked = false;
    w.domains.rbtnEveryFType.Checked = true;
    f.Next();
    ASSERT_GE(w.Domains.Count(), 2);
    // Domains read from the destination come first in the list. D_DAY is therefore index 0 and
    // grid row 1, and ZZ_UNUSED is index 1 and row 2.
    EXPECT_TRUE(w.Domains[0].Existing);
    EXPECT_EQ(w.Domains[0].Name.str(), "D_DAY");
    EXPECT_EQ(w.Domains[1].Name.str(), "ZZ_UNUSED");
    EXPECT_TRUE(w.Domains[1].NotNull);
    EXPECT_EQ(w.Domains[1].Size, 7);
    EXPECT_EQ(w.PictureAt("sgrDomains", 10, 1), CellPicture::Enabled);
    EXPECT_EQ(w.Get<Grid>("sgrDomains").Cell(8, 2), "") << "no field joins it";
    // Under "For Every Field Type" every optional date field joins the existing domain.
    int joined = 0;
    for (const TFieldData& fd : w.Fields) {
        // D_DAY allows nulls, so required date fields are left out. The count keeps the loop from
        // passing when no date field was met.
        if (fd.FieldType == ftDate && !fd.Required) {
            EXPECT_EQ(fd.DomainIndex, 0) << fd.SourceName.str();
            ++joined;
        }
    }
    EXPECT_EQ(joined, 3);  // CUSTOMER, and ORDERS twice
    EXPECT_EQ(w.Get<Grid>("sgrDomains").Cell(1, 1), "D_DAY");
    EXPECT_TRUE(w.IBDatabase1.Connected()) << "the reading leaves the connection open";
    f.Next();
    f.Next();
    const CheckList& list = w.Get<CheckList>("clbxSDomains");
    EXPECT_FALSE(list.Items[0].Enabled) << "an existing domain is not offered for generation";
}

// A database an earlier run of the same source made: every field gets that run's domain
// back, in a character set whose text lengths are bytes apart from characters too.
TEST(WizardWalk, GetExistingDomainsGivesEveryFieldTheDomainAnEarlierRunMade) {
    DORVASK_REQUIRE_FIXTURES();
    WizardFixture f;
    f.UseDirectory(f.ParadoxDb());
    f.w().databases.lbxDCharSet.Text = "UTF8";
    f.w().Fire("btnCreateIBDatabase");
    f.host.messages.clear();
    for (int page = 0; page < 4; ++page)
        f.Next();
    f.w().Fire("btnGenerateAll");
    f.w().Fire("btnExecScript");
    std::map<std::string, std::string> made;  // "TABLE.FIELD" to its domain
    for (const TFieldData& fd : f.w().Fields) {
        if (f.w().Domains.Contains(fd.DomainIndex))
            made[f.w().Tables[fd.TableIndex].NewName.str() + "." + fd.SourceName.str()] =
                f.w().Domains[fd.DomainIndex].Name.str();
    }
    ASSERT_GT(made.size(), 40u);
    f.w().IBDatabase1.Close();

    f.Start();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());
    w.databases.lbxDCharSet.Text = "UTF8";
    // No database is created in this run: the destination is the one the script above has filled.
    f.Next();
    w.tables.chkServerDomains.Checked = true;
    f.Next();
    EXPECT_EQ(w.domains.lblDomainDifferences.Caption, "");
    std::size_t joined = 0;
    for (const TFieldData& fd : w.Fields) {
        const std::string field = w.Tables[fd.TableIndex].NewName.str() + "." + fd.SourceName.str();
        auto it = made.find(field);
        // Fields that had no domain in the first run are passed over. The comparison of joined
        // with made.size() then shows that each recorded field was met again.
        if (it == made.end()) continue;
        ASSERT_TRUE(w.Domains.Contains(fd.DomainIndex)) << field;
        const TDomainData& d = w.Domains[fd.DomainIndex];
        EXPECT_TRUE(d.Existing) << field << " got " << d.Name.str();
        EXPECT_EQ(d.Name.str(), it->second) << field;
        joined += d.Existing;
    }
    EXPECT_EQ(joined, made.size());
    for (const TDomainData& d : w.Domains)
        EXPECT_TRUE(d.Existing) << "no domain beside the ones there: " << d.Name.str();
}

// A domain of the name a field's domain would get, declaring another type: said on the page.
TEST(WizardWalk, ASameNamedDomainOfAnotherTypeIsSaid) {
    DORVASK_REQUIRE_FIXTURES();
    WizardFixture f;
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());
    w.Fire("btnCreateIBDatabase");
    f.host.messages.clear();
    w.IBTransaction1.Start();
    // D_CUSTNO is the name the default options give the domain of CUSTNO, which needs INTEGER, so
    // this declaration takes the name with a type that does not fit.
    w.IBQuery1.SetText("CREATE DOMAIN D_CUSTNO AS VARCHAR(5)");
    w.IBQuery1.Execute();
    w.IBTransaction1.Commit();
    f.Next();
    w.tables.chkServerDomains.Checked = true;
    f.Next();
    EXPECT_EQ(w.domains.lblDomainDifferences.Caption,
              "D_CUSTNO is in the database as VARCHAR ( 5), while CUSTNO needs INTEGER: its "
              "fields get a domain of their own");
    EXPECT_TRUE(w.domains.lblDomainDifferences.Visible);
}

// A Domains section of an older program: four values an entry, no marks, no source types.
TEST(WizardWalk, ReadFromIniReplacesTheDomainList) {
    WizardFixture f;
    DORVASK_REQUIRE_FIXTURES();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());
    testkit::WriteFile(
        f.dir / "migrate.ini",
        "[Domains]\r\nDomain0=\"D_ONE\",\"VARCHAR\",12,0\r\nDomain1=\"D TWO,2\",\"NUMERIC\",9,2\r\n"
        "Domain2=\r\n");
    f.Next();
    f.Next();
    w.Fire("btnReadDomains");
    // The empty Domain2 adds no domain, and the comma inside the quotes of Domain1 belongs to its
    // name and does not split the entry.
    ASSERT_EQ(w.Domains.Count(), 2);
    const Grid& g = w.Get<Grid>("sgrDomains");
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cell(1, 1), "D_ONE");
    EXPECT_EQ(g.Cell(1, 2), "D TWO,2");
    EXPECT_EQ(g.Cell(2, 1), "VARCHAR");
    EXPECT_EQ(g.Cell(2, 2), "NUMERIC");
    // The old entries name no source type and have no marks: the type reads as ftUnknown, column 6
    // is blank and column 10 is set.
    EXPECT_EQ(g.Cell(9, 2), "ftUnknown");
    EXPECT_EQ(g.Cell(3, 1), "12");
    EXPECT_EQ(g.Cell(4, 2), "2");
    EXPECT_EQ(g.Cell(6, 1), "");
    EXPECT_EQ(g.Cell(10, 2), "+");
    f.Next();  // the types read are the types stored; the names are corrected
    EXPECT_EQ(w.Domains[0].TypeCode, tcVarchar);
    EXPECT_EQ(w.Domains[1].TypeCode, tcNumeric);
    // The correction turns the blank into an underscore and drops the comma: "D TWO,2" becomes
    // D_TWO2.
    EXPECT_EQ(w.Domains[1].Name.str(), "D_TWO2");
    EXPECT_EQ(w.PageIndex(), 3);
    // The fields at the two positions keep them; fields of positions the short list lacks
    // have no domain and keep their own column types.
    for (const TFieldData& fd : w.Fields)
        EXPECT_TRUE(fd.DomainIndex >= -1 && fd.DomainIndex <= 1) << fd.SourceName.str();
    EXPECT_FALSE(w.Domains[0].FieldList.empty());
}

}  // namespace
}  // namespace dorvask::testing
