// The Transfer page's copy of one table through the window: where its error file goes and
// which code page decodes the text it copies.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>

#include "gui/grid_view.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

namespace fs = std::filesystem;

// From the Creating page: the whole script generated and run, then on to the Transfer page.
void RunScriptAndGoOn(GuiFixture& f) {
    ASSERT_EQ(f.Page(), 4);
    f.Click("btnGenerateAll");
    f.Click("btnExecScript");
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 5);
}

// Chooses the source table and copies it with "Transfer Data"; `empty` answers the emptying
// question.
void TransferTable(GuiFixture& f, const QString& source, bool empty) {
    auto* list = f.Find<QListWidget>("lbxSTableNames");
    const auto found = list->findItems(source, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << source.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
    f.boxes->replies = {true, empty};
    f.Click("btnTransferQuery");
}

std::string LastLine(const QString& text) {
    return text.trimmed().split(QLatin1Char('\n')).constLast().toStdString();
}

TEST(GuiTransferPage, TheErrorFileGoesBesideTheDescriptionFile) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    const fs::path project = fs::path(f.w().DescriptionFileName).parent_path();
    ASSERT_EQ(project, f.dir.path());
    const fs::path elsewhere = f.dir / "elsewhere";
    fs::create_directories(elsewhere);
    const std::string old_cwd = fs::current_path().string();
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);

    f.CreateDatabase((f.dir / "errors.fdb").string(), "UTF8");
    f.WalkTo(4);
    RunScriptAndGoOn(f);
    // The first customer is there already and the table is not emptied: its row fails.
    f.Single("insert into CUSTOMER (CUSTNO) values (1)");
    TransferTable(f, QStringLiteral("CUSTOMER.DB"), false);

    const fs::path file = project / "CUSTOMER.TXT";
    EXPECT_EQ(testkit::ReadFile(file).substr(0, 30), "     1 Insert Error with Key: ");
    EXPECT_FALSE(fs::exists(elsewhere / "CUSTOMER.TXT")) << "not in the current directory";
    EXPECT_EQ(LastLine(f.Find<QPlainTextEdit>("memReport")->toPlainText()),
              "Look for records with errors in file " + file.string());

    // A file of that name that is no error file is kept; the next name is taken.
    testkit::WriteFile(file, "notes of the user\n");
    TransferTable(f, QStringLiteral("CUSTOMER.DB"), false);
    EXPECT_EQ(testkit::ReadFile(file), "notes of the user\n");
    EXPECT_EQ(LastLine(f.Find<QPlainTextEdit>("memReport")->toPlainText()),
              "Look for records with errors in file " + (project / "CUSTOMER.errors.TXT").string());

    // Transfer All without emptying: CUSTOMER's rows fail again, and the run's report ends
    // with its error file after the summary.
    f.boxes->replies = {true, false};
    f.Click("btnTransferAll");
    EXPECT_EQ(LastLine(f.Find<QPlainTextEdit>("memReport")->toPlainText()),
              "Look for records with errors in file " + (project / "CUSTOMER.errors.TXT").string());
    EXPECT_FALSE(fs::exists(elsewhere / "CUSTOMER.errors.TXT"));
    ASSERT_EQ(chdir(old_cwd.c_str()), 0);
}

// The code page chosen in the window is the one that decodes the copied text. NOTE1251.DB
// claims code page 936 but holds Windows-1251 text; its second note reads differently in
// 866 and in 1251.
TEST(GuiTransferPage, TheChosenCodePageDecodesTheCopiedText) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.CreateDatabase((f.dir / "codepage.fdb").string(), "UTF8");
    // The whole source read as DOS Cyrillic, chosen on the Databases page.
    auto* source_page = f.Find<QComboBox>("cbxCodePage");
    source_page->lineEdit()->clear();
    QTest::keyClicks(source_page, "866 DOS Cyrillic");
    f.WalkTo(4);
    RunScriptAndGoOn(f);
    const std::string note = "select cast(NOTE as varchar(2000)) from NOTE1251 where ID = 2";
    TransferTable(f, QStringLiteral("NOTE1251.DB"), true);
    EXPECT_EQ(f.Single(note), "╙фштшЄхы№эюх єёЄЁющёЄтю USB-Їых°ъш Kingston DataTraveler");

    // The table's own cell on the Tables page says 1251 and wins over the source's choice.
    for (int page = 5; page > 1; --page)
        f.Click("btnPrev");
    ASSERT_EQ(f.Page(), 1);
    auto* tables = f.Find<gui::GridView>("sgrTables");
    const Grid& grid = tables->model().grid();
    int row = -1;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (grid.Cell(TablesPage::kTableName, r) == "NOTE1251.DB")
            row = gui::GridModel::ModelRow(r);
    }
    ASSERT_GE(row, 0);
    tables->setFocus();
    tables->setCurrentIndex(tables->model().index(row, TablesPage::kCodePage));
    QTest::keyClick(tables, Qt::Key_F2);
    auto* editor = tables->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "1251");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(20);  // the view commits a cell's text from its event loop
    while (f.Page() < 5)
        f.Click("btnNext");
    TransferTable(f, QStringLiteral("NOTE1251.DB"), true);
    EXPECT_EQ(f.Single(note), "Удивительное устройство USB-флешки Kingston DataTraveler");
}

}  // namespace
}  // namespace dorvask::testing
