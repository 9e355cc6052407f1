// The window as a desktop user meets it: a restart that goes on where the last run left
// off, the keyboard, and the kind of each message box.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

#include "gui/grid_view.h"
#include "gui/help_viewer.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

TEST(GuiDesktop, ARestartKeepsTheDirectoryModeAndNextGoesOn) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.Click("rbtnDirectory");
    f.Type("dedtDatabaseName", f.ParadoxDb());
    f.Restart();
    EXPECT_TRUE(f.Find<QRadioButton>("rbtnDirectory")->isChecked());
    EXPECT_FALSE(f.Find<QRadioButton>("rbtnAlias")->isChecked());
    EXPECT_TRUE(f.Find<QLineEdit>("dedtDatabaseName")->isEnabled());
    EXPECT_EQ(f.Find<QLineEdit>("dedtDatabaseName")->text().toStdString(), f.ParadoxDb());

    f.boxes->boxes.clear();
    f.Click("btnNext");
    EXPECT_TRUE(f.boxes->boxes.empty()) << f.boxes->boxes.front().text;
    EXPECT_EQ(f.Page(), 1);
    EXPECT_EQ(f.Find<gui::GridView>("sgrTables")->model().rowCount(), 11);
}

TEST(GuiDesktop, TheFieldsPageNamesItsTableOnTheFirstVisit) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(3);
    Wizard& w = f.w();
    const std::string shown =
        w.fields.cbxSTableNames.Items.at(static_cast<std::size_t>(w.CurrentTable));
    EXPECT_EQ(f.Find<QComboBox>("cbxSTableNames")->currentText().toStdString(), shown);
    EXPECT_EQ(w.fields.sgrFields.Cell(FieldsPage::kTableName, 1),
              w.Tables[w.CurrentTable].SourceName.str());

    // A table left out of the migration cannot be shown: the box keeps the shown table.
    auto* box = f.Find<QComboBox>("cbxSTableNames");
    const int general = box->findText("GENERAL");
    ASSERT_GE(general, 0);
    w.Tables[general].Use = false;
    box->setCurrentIndex(general);
    EXPECT_EQ(box->currentText().toStdString(), shown);
}

TEST(GuiDesktop, KeyboardHelpAndTab) {
    GuiFixture f;
    // F1 from any widget opens the help at the page's topic.
    f.Find<QLineEdit>("edtDUserName")->setFocus();
    QTest::keyClick(f.Find<QLineEdit>("edtDUserName"), Qt::Key_F1);
    ASSERT_TRUE(f.host.helpViewer());
    EXPECT_TRUE(f.host.helpViewer()->isVisible());
    EXPECT_EQ(f.host.helpViewer()->browser()->source().fragment(), "topic-110");
    f.host.helpViewer()->hide();

    // Tab leaves a grid for the next control instead of walking its cells.
    auto* grid = f.Find<gui::GridView>("sgrTables");
    EXPECT_FALSE(grid->tabKeyNavigation());
}

TEST(GuiDesktop, RefusalsWarnAndTheRereadQuestionDefaultsToNo) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    // Alias mode without an alias: a warning, the page stays.
    f.Click("btnNext");
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_EQ(f.boxes->boxes[0].text, "Source Database Alias Name is Empty");
    EXPECT_EQ(f.boxes->boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(f.Page(), 0);

    // A database file in the way of "Create".
    testkit::WriteFile(f.dir / "taken.fdb", "x");
    f.Type("fedtDestDatabase", (f.dir / "taken.fdb").string());
    f.Click("btnCreateIBDatabase");
    ASSERT_EQ(f.boxes->boxes.size(), 2u);
    EXPECT_EQ(f.boxes->boxes[1].text, "File " + (f.dir / "taken.fdb").string() + " already exists");
    EXPECT_EQ(f.boxes->boxes[1].icon, QMessageBox::Warning);

    // The reread question: Enter keeps what the user did on the Tables page.
    f.Click("rbtnDirectory");
    f.Type("dedtDatabaseName", f.ParadoxDb());
    f.Click("btnNext");
    f.Click("btnPrev");
    f.boxes->boxes.clear();
    f.boxes->replies = {false};
    f.Click("btnNext");
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_EQ(f.boxes->boxes[0].text, "Reread Source Tables List?");
    EXPECT_TRUE(f.boxes->boxes[0].question);
    EXPECT_TRUE(f.boxes->boxes[0].default_no);
    EXPECT_EQ(f.Page(), 1);
}

TEST(GuiDesktop, ExecuteSelectedAndLoadScriptOnTheCreatingPage) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.Type("fedtDestDatabase", (f.dir / "dest.fdb").string());
    f.Click("btnCreateIBDatabase");
    f.WalkTo(4);
    f.Click("btnGenerateAll");
    auto* items = f.Find<QListWidget>("chkListSQL");
    ASSERT_GT(items->count(), 2);
    for (int i = 2; i < items->count(); ++i)
        items->item(i)->setCheckState(Qt::Unchecked);
    f.boxes->boxes.clear();
    f.Click("btnExecuteSelectedSQLs");
    EXPECT_EQ(f.boxes->Texts(),
              (std::vector<std::string>{"Execute the 2 checked statements of the script?",
                                        "2 SQL scripts executed"}));

    testkit::WriteFile(f.dir / "again.sql",
                       "CREATE TABLE AGAIN (A INTEGER);\r\nCREATE INDEX BYA ON AGAIN (A);\r\n");
    f.boxes->files = {(f.dir / "again.sql").string()};
    f.Click("btnLoadScript");
    EXPECT_TRUE(f.boxes->files.empty());
    ASSERT_EQ(items->count(), 2);
    EXPECT_EQ(items->item(0)->text(), "Table AGAIN");
    EXPECT_EQ(items->item(1)->text(), "Index BYA");
    EXPECT_TRUE(f.Find<QPlainTextEdit>("memSQL")->toPlainText().startsWith("CREATE TABLE AGAIN"));
    f.boxes->boxes.clear();
    f.Click("btnExecuteSelectedSQLs");
    EXPECT_EQ(f.boxes->Texts().back(), "2 SQL scripts executed");

    // Run again, both objects exist: one box names the refused items, with every message in
    // its details, then the count.
    f.boxes->boxes.clear();
    f.Click("btnExecScript");
    ASSERT_EQ(f.boxes->boxes.size(), 2u) << f.boxes->boxes.back().text;
    const BoxAnswerer::Box& refused = f.boxes->boxes[0];
    EXPECT_EQ(refused.text, "2 statements of the script were refused:\nTable AGAIN\nIndex BYA");
    EXPECT_EQ(refused.icon, QMessageBox::Warning);
    const std::size_t table_at = refused.details.find("Table AGAIN:\n");
    const std::size_t index_at = refused.details.find("Index BYA:\n");
    ASSERT_NE(table_at, std::string::npos) << refused.details;
    ASSERT_NE(index_at, std::string::npos) << refused.details;
    EXPECT_NE(refused.details.find("AGAIN", table_at + 12), std::string::npos)
        << "the server's message of the table follows its name";
    EXPECT_NE(refused.details.find("BYA", index_at + 10), std::string::npos);
    EXPECT_EQ(f.boxes->boxes[1].text, "0 SQL scripts executed");
}

TEST(GuiDesktop, GenerateAllAgainReplacesItsScriptAndExecuteOneRunsTheChosenStatement) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.Type("fedtDestDatabase", (f.dir / "dest.fdb").string());
    f.Click("btnCreateIBDatabase");
    f.WalkTo(4);
    auto* script = f.Find<QPlainTextEdit>("memSQL");
    auto* items = f.Find<QListWidget>("chkListSQL");

    // Nothing to run is said, and nothing runs.
    for (const char* button : {"btnExecScript", "btnExecSQL", "btnExecuteSelectedSQLs"}) {
        SCOPED_TRACE(button);
        f.boxes->boxes.clear();
        f.Click(button);
        ASSERT_EQ(f.boxes->boxes.size(), 1u);
        EXPECT_EQ(f.boxes->boxes[0].text, "The script is empty: there is nothing to execute");
        EXPECT_EQ(f.boxes->boxes[0].icon, QMessageBox::Warning);
    }

    f.Click("btnGenerateAll");
    const QString generated = script->toPlainText();
    const int count = items->count();
    ASSERT_GT(count, 2);
    f.boxes->boxes.clear();
    f.Click("btnGenerateAll");
    EXPECT_TRUE(f.boxes->boxes.empty()) << "its own script is replaced without a question";
    EXPECT_EQ(script->toPlainText(), generated);
    EXPECT_EQ(items->count(), count);

    // Edited by hand: asked first; No keeps the edit, Yes replaces it.
    script->appendPlainText(QStringLiteral("-- my note"));
    const QString edited = script->toPlainText();
    f.boxes->replies = {false, true};
    f.Click("btnGenerateAll");
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_TRUE(f.boxes->boxes[0].question);
    EXPECT_EQ(script->toPlainText(), edited);
    f.Click("btnGenerateAll");
    EXPECT_EQ(script->toPlainText(), generated);
    EXPECT_EQ(items->count(), count);

    // Execute 1 with the second item chosen runs that statement alone: the whole script
    // run afterwards is refused that one statement only.
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                      items->visualItemRect(items->item(1)).center());
    f.boxes->boxes.clear();
    f.Click("btnExecSQL");
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{"1 SQL scripts executed"});
    f.boxes->boxes.clear();
    f.Click("btnExecScript");
    ASSERT_FALSE(f.boxes->boxes.empty());
    EXPECT_EQ(f.boxes->boxes[0].text,
              "1 statement of the script was refused:\n" + items->item(1)->text().toStdString());
}

}  // namespace
}  // namespace dorvask::testing
