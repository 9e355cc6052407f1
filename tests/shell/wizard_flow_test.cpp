// Start-up, the page flow's checks, help topics, Back and closing.

#include <gtest/gtest.h>

#include <set>

#include "descfile/ini_file.h"
#include "model/text.h"
#include "source/codepage_choice.h"
#include "testkit/dbase_writer.h"
#include "testkit/wizard_fixture.h"

namespace dorvask::testing {
namespace {

TEST(WizardFlow, StartsOnTheDatabasesPageWithItsDefaults) {
    WizardFixture f;
    Wizard& w = f.w();
    const std::string dir = f.dir.path().string() + "/";
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_FALSE(w.btnPrev.Enabled);
    EXPECT_TRUE(w.btnNext.Enabled);
    EXPECT_EQ(w.HelpTopic, 110);
    EXPECT_EQ(w.DescriptionFileName, dir + "migrate.ini");
    EXPECT_EQ(w.HelpFile, dir + "DORVASK.HLP");
    EXPECT_EQ(w.databases.fedtDestDatabase.Text, dir + "new.gdb");
    EXPECT_EQ(w.databases.fedtSQLfile.Text, dir + "migrate.sql");
    EXPECT_EQ(w.databases.dedtDatabaseName.Text, dir);
    EXPECT_EQ(w.databases.lbxDCharSet.Text, "") << "no description file: the stored value is empty";
    EXPECT_TRUE(w.databases.rbtnAlias.Checked);
    EXPECT_FALSE(w.databases.dedtDatabaseName.Enabled);
    EXPECT_EQ(w.databases.edtDUserName.Text, "SYSDBA");
    EXPECT_TRUE(w.Scanner.Options.SymbolTokens);
    // Cells are addressed by column, then row; row 0 holds the headings.
    EXPECT_EQ(w.Get<Grid>("sgrDataFields").Cell(1, 0), "OLd Name");
    EXPECT_EQ(w.Get<Grid>("sgrIndexes").Cell(4, 0), "Unigue");
    EXPECT_EQ(w.Get<Control>("btnNext").Caption, "&Next >");
    EXPECT_EQ(w.Get<Control>("btnCreateIBDatabase").Hint, "Create Database");
    EXPECT_TRUE(w.Get<Control>("btnLoadScript").Enabled);
    EXPECT_FALSE(w.Get<Control>("btnCreateINIfile").Visible);
    EXPECT_TRUE(w.Get<Memo>("memSQLText").Lines.empty());
}

TEST(WizardFlow, EveryControlHasANameOfItsOwn) {
    WizardFixture f;
    std::set<std::string> names;
    // Controls are found and fired by name, so a name used twice would make the lookup ambiguous.
    // insert() gives false in second for a name already there; the count at the end keeps a nearly
    // empty list from passing.
    for (const auto& [name, ref] : f.w().AllControls()) {
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
    }
    EXPECT_GT(names.size(), 100u);
}

TEST(WizardFlow, NoButtonIsEnabledWithoutAnAction) {
    WizardFixture f;
    int buttons = 0;
    for (const auto& [name, ref] : f.w().AllControls()) {
        // rfind with position 0 tests the prefix, so just the names beginning with btn are looked
        // at. Such a control passes when it has a handler or is disabled.
        if (name.rfind("btn", 0) != 0) continue;
        ++buttons;
        const Control& c = *f.w().FindControl(name);
        EXPECT_TRUE(f.w().HasHandler(name) || !c.Enabled) << name << " does nothing";
    }
    EXPECT_GT(buttons, 20);
    EXPECT_FALSE(f.w().tables.chkDefaultCharSet.Enabled) << "no step reads it";
}

TEST(WizardFlow, StoredInitTextsAndAliasesAreReadAtStart) {
    testkit::TempDir d;
    testkit::WriteFile(d / "aliases.ini", "[ZETA]\nPATH=/z\n[alpha]\nPATH=/a\n");
    WizardFixture f((d / "aliases.ini").string());
    // Sorted without regard to case: by bytes, ZETA would come before alpha.
    EXPECT_EQ(f.w().databases.cbxDatabaseAliases.Items,
              (std::vector<std::string>{"alpha", "ZETA"}));
    testkit::WriteFile(
        f.dir / "migrate.ini",
        "[Init]\r\nAlias=alpha\r\nDirectory=/data/\r\nDatabase=/d/x.fdb\r\nCharSet=UTF8\r\n");
    f.Start();
    EXPECT_EQ(f.w().databases.cbxDatabaseAliases.Text, "alpha");
    EXPECT_EQ(f.w().databases.dedtDatabaseName.Text, "/data/");
    EXPECT_EQ(f.w().databases.fedtDestDatabase.Text, "/d/x.fdb");
    EXPECT_EQ(f.w().databases.lbxDCharSet.Text, "UTF8");

    // Changing the file name reads the Init section of the new file.
    f.w().databases.fedtINIfile.Text = (f.dir / "other.ini").string();
    // other.ini does not exist, so no Init value is found in it: the alias is emptied, while the
    // directory keeps the text it had.
    f.w().Fire("fedtINIfile", EventKind::Change);
    EXPECT_EQ(f.w().DescriptionFileName, (f.dir / "other.ini").string());
    EXPECT_EQ(f.w().databases.cbxDatabaseAliases.Text, "");
    EXPECT_EQ(f.w().databases.dedtDatabaseName.Text, "/data/");
    f.w().databases.fedtINIfile.Text = "";
    // The event comes from the SQL file box, yet the empty box is the description file's: the
    // check behind it covers that name too and disables Next.
    f.w().Fire("fedtSQLfile", EventKind::Change);
    EXPECT_FALSE(f.w().btnNext.Enabled);
}

TEST(WizardFlow, TheStoredSourceChoosesTheSourceMode) {
    struct Case {
        const char* init;
        bool alias_mode;
    };
    const Case cases[] = {
        {"", true},
        {"[Init]\r\nDirectory=/data/\r\n", false},
        {"[Init]\r\nAlias=alpha\r\nDirectory=/data/\r\n", true},
        {"[Init]\r\nAlias=alpha\r\n", true},
    };
    // A stored alias gives alias mode even beside a directory; directory mode needs a directory
    // with no alias, and an empty file leaves the default, alias. The mode shows in both radio
    // buttons and in which of the two boxes is enabled.
    for (const Case& c : cases) {
        WizardFixture f;
        testkit::WriteFile(f.dir / "migrate.ini", c.init);
        f.Start();
        const DatabasesPage& d = f.w().databases;
        EXPECT_EQ(d.rbtnAlias.Checked, c.alias_mode) << c.init;
        EXPECT_EQ(d.rbtnDirectory.Checked, !c.alias_mode) << c.init;
        EXPECT_EQ(d.cbxDatabaseAliases.Enabled, c.alias_mode) << c.init;
        EXPECT_EQ(d.dedtDatabaseName.Enabled, !c.alias_mode) << c.init;
    }
}

TEST(WizardFlow, DatabasesPageChecks) {
    WizardFixture f;
    Wizard& w = f.w();
    // A topic other than the page's own, so that the refused step can be seen to set it back to
    // 110.
    w.HelpTopic = 125;
    w.Fire("btnNext");
    EXPECT_EQ(f.host.messages.back(), "Source Database Alias Name is Empty");
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_EQ(w.HelpTopic, 110);
    // The checks run in order and stop at the first that fails: the alias must be filled before
    // the empty script name is reported. The engine is asked once both texts are there, and its
    // error arrives in host.errors, not in host.messages.
    w.databases.cbxDatabaseAliases.Text = "SOME";
    w.databases.fedtSQLfile.Text = "";
    w.Fire("btnNext");
    EXPECT_EQ(f.host.messages.back(), "SQL Script file Name is Empty");
    EXPECT_EQ(w.PageIndex(), 0);
    // An alias the engine does not know: its error, and the page stays.
    w.databases.fedtSQLfile.Text = "x.sql";
    w.Fire("btnNext");
    ASSERT_EQ(f.host.errors.size(), 1u);
    EXPECT_NE(f.host.errors[0].find("SOME"), std::string::npos);
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_TRUE(w.SourceTableNames.empty());
}

TEST(WizardFlow, RereadingTheTableListIsAskedAndNoKeepsTheChoices) {
    WizardFixture f;
    DORVASK_REQUIRE_FIXTURES();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());
    f.Next();
    EXPECT_TRUE(f.host.questions.empty()) << "the first listing asks nothing";
    EXPECT_EQ(w.PageIndex(), 1);
    EXPECT_EQ(w.HelpTopic, 130);
    EXPECT_EQ(w.SaveDialog1.FileName, w.databases.fedtSQLfile.Text);
    // Two choices the listing did not make: column 3 of the first table emptied and the second
    // table renamed. They must survive both answers: No leaves the grid alone, Yes reads the list
    // again and keeps them for the tables still there.
    w.Get<Grid>("sgrTables").SetCell(3, 1, "");
    w.Get<Grid>("sgrTables").SetCell(2, 2, "RENAMED");
    w.Fire("btnPrev");
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_FALSE(w.btnPrev.Enabled);
    EXPECT_EQ(w.HelpTopic, 110);
    f.host.answers = {false};
    f.Next();
    EXPECT_EQ(f.host.questions.back(), "Reread Source Tables List?");
    EXPECT_EQ(w.Get<Grid>("sgrTables").Cell(3, 1), "");
    EXPECT_EQ(w.Get<Grid>("sgrTables").Cell(2, 2), "RENAMED");
    // A reread of the same source keeps the choices of the tables still there.
    w.Fire("btnPrev");
    f.host.answers = {true};
    f.Next();
    EXPECT_EQ(w.Get<Grid>("sgrTables").Cell(3, 1), "");
    EXPECT_EQ(w.Get<Grid>("sgrTables").Cell(2, 2), "RENAMED");
}

TEST(WizardFlow, CodePagesChosenForTheSourceOrOneTableDecideHowItReads) {
    WizardFixture f;
    Wizard& w = f.w();
    // Field names in Windows-1251 under a header that claims DOS 866.
    testkit::TempDir source;
    for (const char* name : {"a.dbf", "b.dbf"}) {
        testkit::DbfWriter t({0x03, 0x65, 0, {{text::Utf8ToCp1251("ИМЯ"), 'C', 8}}});
        t.Add({"x"});
        t.Write(source / name);
    }
    const std::string right = text::Utf8ToCp1251("ИМЯ");
    struct Case {
        const char* what;
        std::string all;        // the Databases page's choice
        std::string for_a;      // the Tables page's cell of a.dbf
        bool a_right, b_right;  // whether each table's field name reads right
    };
    // The nearer choice wins: the table's cell over the page for the whole source, and that over
    // the header. With nothing chosen both names read wrong as 866; in the last case a.dbf is set
    // to 866 and reads wrong while b.dbf follows 1251.
    for (const Case& c :
         {Case{"headers", source::kCodePageFromHeaders, "", false, false},
          Case{"one table", source::kCodePageFromHeaders, "1251", true, false},
          Case{"all tables", "1251 Windows Cyrillic", "", true, true},
          Case{"one table over all", "1251 Windows Cyrillic", "866", false, true}}) {
        SCOPED_TRACE(c.what);
        f.UseDirectory(source.path().string());
        w.databases.cbxCodePage.Text = c.all;
        // The first round lists the source without asking; later rounds come back to page 0 and
        // are asked about rereading, which needs a Yes.
        f.host.answers = {true};
        f.Next();
        ASSERT_EQ(w.PageIndex(), 1);
        // Written even when empty, because a reread keeps earlier choices and the page of the last
        // round would stay in the cell.
        w.Get<Grid>("sgrTables").SetCell(TablesPage::kCodePage, 1, c.for_a);
        f.Next();
        ASSERT_EQ(w.Fields.Count(), 2);
        EXPECT_EQ(w.Fields[0].SourceName.str() == right, c.a_right);
        EXPECT_EQ(w.Fields[1].SourceName.str() == right, c.b_right);
        w.Fire("btnPrev");
        w.Fire("btnPrev");
    }
    // A code page nothing knows stops the step with a message naming the table.
    f.host.answers = {true};
    f.Next();
    w.Get<Grid>("sgrTables").SetCell(TablesPage::kCodePage, 1, "99999");
    w.Fire("btnNext");
    EXPECT_EQ(w.PageIndex(), 1);
    ASSERT_FALSE(f.host.errors.empty());
    EXPECT_NE(f.host.errors.back().find("a.dbf"), std::string::npos) << f.host.errors.back();
    // The choices are kept in the description file and come back with the next start.
    w.Get<Grid>("sgrTables").SetCell(TablesPage::kCodePage, 1, "1251");
    // Takes the cell just set into the page's data, so that it is there when CloseQuery writes the
    // description file. CodePages is keyed by the upper-case file name: a.dbf is found as A.DBF.
    w.tables.StoreTablesGrid();
    f.host.answers = {true};
    ASSERT_TRUE(w.CloseQuery());
    f.Start();
    EXPECT_EQ(f.w().databases.cbxCodePage.Text, "1251 Windows Cyrillic");
    EXPECT_EQ(f.w().tables.CodePages.at("A.DBF"), "1251");
}

TEST(WizardFlow, ACodePageTheTextDoesNotMatchIsSaidOnTheTablesPage) {
    WizardFixture f;
    Wizard& w = f.w();
    // Russian text under a header that claims Windows-1252, beside an honest table.
    testkit::TempDir source;
    testkit::DbfWriter lying({0x03, 0x03, 0, {{"NOTE", 'C', 40}}});
    for (const char* s : {"Иванов Иван Петрович", "Москва, ул. Ленина, д. 5",
                          "Счёт оплачен полностью", "Поставка оборудования для склада"})
        lying.Add({text::Utf8ToCp1251(s)});
    lying.Write(source / "note.dbf");
    testkit::DbfWriter honest({0x03, 0x03, 0, {{"NOTE", 'C', 40}}});
    // Plain ASCII has the same bytes in both code pages, so this text gives no reason to doubt the
    // header.
    honest.Add({"plain text"});
    honest.Write(source / "plain.dbf");
    f.UseDirectory(source.path().string());
    f.Next();
    const Grid& grid = w.Get<Grid>("sgrTables");
    ASSERT_EQ(grid.Cell(1, 1), "note.dbf");
    // Rows follow the file list, note.dbf first, so row 1 is marked and row 2 is not. The mark and
    // the advice do not block the step: Next still goes on and leaves the doubt as a warning.
    EXPECT_EQ(w.PictureAt("sgrTables", TablesPage::kCodePage, 1), CellPicture::Warning);
    EXPECT_EQ(w.PictureAt("sgrTables", TablesPage::kCodePage, 2), CellPicture::None);
    EXPECT_TRUE(w.tables.lblCodePageAdvice.Visible);
    EXPECT_EQ(w.tables.lblCodePageAdvice.Caption,
              "note.dbf: the header says code page 1252, the text looks like 1251: choose 1251 "
              "in the Code page column");
    // Read as it stands, the doubt stays among the warnings in the window's words.
    f.Next();
    ASSERT_EQ(w.Warnings.For("note.dbf").size(), 1u);
    EXPECT_NE(w.Warnings.For("note.dbf")[0].text.find("choose 1251 in the Code page column"),
              std::string::npos);
    // Choosing the page ends the doubt: no mark, no advice, no warning.
    w.Fire("btnPrev");
    w.Get<Grid>("sgrTables").SetCell(TablesPage::kCodePage, 1, "1251");
    // The cell was set directly; this button makes the page take the grid in and judge the tables
    // again, which removes the mark and the advice. The warning goes with the next step, taken
    // under the chosen page.
    w.Fire("btnCorrectTableData");
    EXPECT_EQ(w.PictureAt("sgrTables", TablesPage::kCodePage, 1), CellPicture::None);
    EXPECT_FALSE(w.tables.lblCodePageAdvice.Visible);
    f.host.answers = {true};
    w.Fire("btnNext");
    EXPECT_TRUE(w.Warnings.For("note.dbf").empty());
}

TEST(WizardFlow, FastLoadIsRefusedWhileTheTableIsNotEmptiedFirst) {
    WizardFixture f;
    TransferPage& t = f.w().transfer;
    // The window sets the box, then fires its click.
    auto click = [&](CheckBox& box, bool checked) {
        box.Checked = checked;
        f.w().Fire(box.Name);
    };
    click(t.chkFastLoad, true);
    EXPECT_TRUE(t.chkFastLoad.Checked) << "with the emptying on it applies";
    EXPECT_TRUE(f.host.messages.empty());
    // Fast load needs the table emptied first, and the rule is kept from both sides: clearing the
    // emptying switches fast load off, and ticking fast load without it is undone at once. A
    // message tells the user in both cases.
    click(t.chkEmptyTable, false);
    EXPECT_FALSE(t.chkFastLoad.Checked);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0],
              "Fast load is off: it is only for tables emptied before the transfer");
    click(t.chkFastLoad, true);
    EXPECT_FALSE(t.chkFastLoad.Checked);
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_NE(f.host.messages[1].find("tick \"Empty Table before transfer\" first"),
              std::string::npos);
}

TEST(WizardFlow, ClosingAsksUnlessTheScriptWasGeneratedAndWritesTheDescription) {
    WizardFixture f;
    Wizard& w = f.w();
    f.host.answers = {false};
    EXPECT_FALSE(w.CloseQuery());
    EXPECT_EQ(f.host.questions.back(), "Are you sure that you want to exit now?");
    EXPECT_FALSE(std::filesystem::exists(w.DescriptionFileName));

    // With the script generated, closing asks nothing but still writes the description; a value is
    // read back from the file to show it.
    w.ScriptGenerated = true;
    std::size_t asked = f.host.questions.size();
    w.Fire("btnClose");
    EXPECT_TRUE(w.Closed());
    EXPECT_EQ(f.host.questions.size(), asked);
    EXPECT_EQ(IniFile(w.DescriptionFileName).ReadString("Init", "Database", ""),
              w.databases.fedtDestDatabase.Text);
}

TEST(WizardFlow, AFailedWriteOnClosingIsSaidAndTheUserMayStillClose) {
    WizardFixture f;
    Wizard& w = f.w();
    w.DescriptionFileName = (f.dir / "missing" / "migrate.ini").string();
    // Answers are used up in order. Yes, No: the exit is agreed to, the write fails, and the
    // second question keeps the wizard open. Yes, Yes closes it although no file was written, so a
    // folder that cannot be written to does not trap the user.
    f.host.answers = {true, false};  // exit, but not without the file
    EXPECT_FALSE(w.CloseQuery());
    ASSERT_EQ(f.host.errors.size(), 1u);
    EXPECT_EQ(f.host.errors[0], "Unable to write to " + w.DescriptionFileName);
    EXPECT_EQ(f.host.questions.back(), "The description file " + w.DescriptionFileName +
                                           " was not saved. Close without saving it?");
    f.host.answers = {true, true};
    EXPECT_TRUE(w.CloseQuery());
    EXPECT_TRUE(w.Closed());
}

TEST(WizardFlow, DefaultsMoveToTheUserDataDirectoryWhenTheProgramDirectoryIsReadOnly) {
    testkit::TempDir data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    // No file can be created under /proc/self, even by root, which makes it a read-only program
    // directory whoever runs the test. program_dir stays there and just defaults_dir moves. Both
    // end in a slash, since file names are appended directly to them.
    WizardEnvironment env = EnvironmentFor("/proc/self");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(env.program_dir, "/proc/self/");
    EXPECT_EQ(env.defaults_dir, (data / "dorvask").string() + "/");
    testkit::TempDir writable;
    EXPECT_EQ(EnvironmentFor(writable.path().string()).defaults_dir,
              writable.path().string() + "/");
}

TEST(WizardFlow, HelpOpensTheFileAtTheCurrentTopic) {
    WizardFixture f;
    f.w().Fire("btnHelp");
    ASSERT_EQ(f.host.help.size(), 1u);
    EXPECT_EQ(f.host.help[0].second, 110);
    EXPECT_EQ(f.host.help[0].first, f.w().HelpFile);
}

TEST(WizardFlow, SourceModeEnablesOneOfTheTwoBoxes) {
    WizardFixture f;
    f.w().Choose("rbtnDirectory");
    EXPECT_FALSE(f.w().databases.rbtnAlias.Checked);
    EXPECT_TRUE(f.w().databases.dedtDatabaseName.Enabled);
    EXPECT_FALSE(f.w().databases.cbxDatabaseAliases.Enabled);
    f.w().Choose("rbtnAlias");
    EXPECT_FALSE(f.w().databases.dedtDatabaseName.Enabled);
}

}  // namespace
}  // namespace dorvask::testing

namespace dorvask::testing {
namespace {

TEST(WizardFlow, InputDuringALongStepIsKeptAway) {
    WizardFixture f;
    DORVASK_REQUIRE_FIXTURES();
    Wizard& w = f.w();
    f.UseDirectory(f.ParadoxDb());
    f.Next();
    int refused = 0, pumped = 0;
    // Runs from inside the step when it lets events through, as clicks during a long step would.
    // Fire, Choose and CloseQuery return false when refused, so three are added per call, and 3 *
    // pumped means none got through.
    f.host.on_process_events = [&] {
        ++pumped;
        EXPECT_TRUE(w.Busy());
        EXPECT_FALSE(w.btnNext.Enabled);
        EXPECT_FALSE(w.btnClose.Enabled);
        refused += !w.Fire("btnNext");
        refused += !w.Choose("rbtnEveryFType");
        refused += !w.CloseQuery();
    };
    f.Next();  // the derivation pumps events once per field
    // Taken off before the checks: the function expects a busy wizard and refers to locals of this
    // test.
    f.host.on_process_events = nullptr;
    // Without a lower bound the next check would also hold at 0 = 0.
    EXPECT_GT(pumped, 10);
    EXPECT_EQ(refused, 3 * pumped);
    EXPECT_EQ(w.PageIndex(), 2);
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.btnNext.Enabled);
    EXPECT_TRUE(w.btnClose.Enabled);
    EXPECT_TRUE(w.domains.rbtnEveryFieldName.Checked);
}

}  // namespace
}  // namespace dorvask::testing

namespace dorvask::testing {
namespace {

// Create says a missing folder in its own words, and works while the one connection is
// still open on the database made before.
TEST(WizardFlow, CreateNamesAMissingFolderAndTakesAnOpenConnection) {
    WizardFixture f;
    Wizard& w = f.w();
    // Two folder levels are missing, and the message names the folder path without the file. It
    // comes as a message to the user, and host.errors stays empty.
    w.databases.fedtDestDatabase.Text = (f.dir / "no" / "such" / "new.fdb").string();
    w.Fire("btnCreateIBDatabase");
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_EQ(f.host.messages.back(), "The folder " + (f.dir / "no" / "such").string() +
                                          " does not exist: create it first, or choose "
                                          "another place for the database");
    EXPECT_TRUE(f.host.errors.empty());
    // The second name matters: by then the connection is open on a.fdb, and creating b.fdb must
    // work all the same. front() is evaluated only when the check fails, that is when errors holds
    // something.
    for (const char* name : {"a.fdb", "b.fdb"}) {
        w.databases.fedtDestDatabase.Text = (f.dir / name).string();
        w.Fire("btnCreateIBDatabase");
        EXPECT_TRUE(f.host.errors.empty()) << f.host.errors.front();
        EXPECT_EQ(f.host.messages.back(), "Database " + (f.dir / name).string() + " is created");
    }
}

}  // namespace
}  // namespace dorvask::testing
