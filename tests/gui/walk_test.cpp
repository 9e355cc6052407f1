// A walk through all six pages of the real window over the real Paradox tables: typed
// text, clicks and double clicks, the choosers, the script, the record copy. Screenshots
// of every page are saved at the end.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "gui/grid_view.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

namespace fs = std::filesystem;

// Gives the row of the entry whose text equals `text` exactly, or -1 when there is none; of
// several equal entries the first one found counts. The test asserts the result is at least 0
// before it uses it as an index.
int ListRow(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? -1 : list->row(found.front());
}

// Adds to the fixture the two steps this walk repeats: finding a grid by its object name and
// moving on one page. Inside it, `Grid` means this method and no longer the core's grid type.
struct Walk : GuiFixture {
    gui::GridView* Grid(const char* name) { return Find<gui::GridView>(name); }
    // Presses Next and expects the following page with no message on the way.
    void Next(int expected_page) {
        // The count is taken before the click, so boxes left by earlier steps do not matter and
        // only a box raised by this press fails the check. An ASSERT that fails in here returns
        // from Next, not from the test that called it.
        const std::size_t seen = boxes->boxes.size();
        Click("btnNext");
        ASSERT_EQ(boxes->boxes.size(), seen) << boxes->boxes.back().text;
        ASSERT_EQ(Page(), expected_page);
        ASSERT_TRUE(window->notebook()->currentWidget()->isVisible());
    }
};

TEST(GuiWalk, AllSixPagesOverParadoxTables) {
    DORVASK_REQUIRE_FIXTURES();
    Walk f;
    Wizard& w = f.w();

    // Databases: directory mode typed in, a new embedded database made with "Create".
    f.Click("rbtnDirectory");
    f.Type("dedtDatabaseName", f.ParadoxDb());
    const std::string database = (f.dir / "dest.fdb").string();
    f.Type("fedtDestDatabase", database);
    // Typed keys go in beside the text already there, so the editable chooser is emptied first;
    // otherwise the character set would be mixed with the preset one.
    f.Find<QComboBox>("lbxDCharSet")->lineEdit()->clear();
    QTest::keyClicks(f.Find<QComboBox>("lbxDCharSet"), "WIN1251");
    EXPECT_EQ(w.databases.dedtDatabaseName.Text, f.ParadoxDb());
    EXPECT_EQ(w.databases.lbxDCharSet.Text, "WIN1251");
    f.Click("btnCreateIBDatabase");
    // The whole list is compared, so this also proves that no other box came up since the walk
    // began.
    ASSERT_EQ(f.boxes->Texts(), std::vector<std::string>{"Database " + database + " is created"});
    f.Next(1);

    // Tables: the grid over the table list; a double click takes GENERAL out.
    gui::GridView* tables = f.Grid("sgrTables");
    ASSERT_EQ(tables->model().rowCount(), 11);
    EXPECT_EQ(tables->model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Table Name");
    // Column 1 holds the source table's name and stays fixed; column 2 can be typed into.
    EXPECT_FALSE(tables->model().flags(tables->model().index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(tables->model().flags(tables->model().index(0, 2)) & Qt::ItemIsEditable);
    const int general = RowOf(tables, TablesPage::kTableName, "GENERAL.DB");
    ASSERT_GE(general, 0);
    // The model counts data rows from 0, while the core's grid has its headings in row 0, so a
    // core row is one higher: the first table is model row 0 and core row 1. Calls on the core
    // need CoreRow, calls on the view's model the plain row.
    const int core_row = gui::GridModel::CoreRow(general);
    EXPECT_EQ(w.PictureAt("sgrTables", TablesPage::kUse, core_row), CellPicture::Checked);
    // The double click must reach the core's cell and show in the view's model, so both are read
    // afterwards. GENERAL stays out from here on, which the Creating page's list relies on.
    DoubleClickCell(tables, general, TablesPage::kUse);
    EXPECT_EQ(w.tables.sgrTables.Cell(TablesPage::kUse, core_row), "");
    EXPECT_EQ(tables->model().index(general, TablesPage::kUse).data().toString(), "");
    // The keyboard passes over the columns that cannot be selected.
    tables->setFocus();
    // Code may put the current cell on the Use column although the keys may not. From there Home
    // lands on the new name, Left stays on it, and End goes to the code page.
    tables->setCurrentIndex(tables->model().index(0, TablesPage::kUse));
    QTest::keyClick(tables, Qt::Key_Home);
    EXPECT_EQ(tables->currentIndex().column(), TablesPage::kNewName);
    QTest::keyClick(tables, Qt::Key_Left);
    EXPECT_EQ(tables->currentIndex().column(), TablesPage::kNewName);
    QTest::keyClick(tables, Qt::Key_End);
    EXPECT_EQ(tables->currentIndex().column(), TablesPage::kCodePage);
    EXPECT_EQ(w.tables.sgrTables.Col, TablesPage::kCodePage) << "the core follows the current cell";

    // A new name typed into its cell.
    const int areacode = RowOf(tables, TablesPage::kTableName, "AREACODE.DB");
    ASSERT_GE(areacode, 0);
    // The new name is carried forward: the Creating page must list this table as AREA_CODE_LIST.
    TypeIntoCell(tables, areacode, TablesPage::kNewName, "AREA_CODE_LIST");
    EXPECT_EQ(w.tables.sgrTables.Cell(TablesPage::kNewName, gui::GridModel::CoreRow(areacode)),
              "AREA_CODE_LIST");
    f.Next(2);

    // Domains: a naming option renames in the grid; the type chooser over "IB Type".
    gui::GridView* domains = f.Grid("sgrDomains");
    ASSERT_EQ(domains->model().rowCount(), w.Domains.Count());
    const int area = RowOf(domains, DomainsPage::kDomainName, "D_AREA_CODE");
    ASSERT_GE(area, 0);
    // The row found above stays valid while the names change, because renaming keeps the order of
    // the rows. Without the prefix D_AREA_CODE reads AREA_CODE, and the second option brings the
    // prefix back.
    f.Click("rbtnPrefixNone");
    EXPECT_EQ(domains->model().index(area, DomainsPage::kDomainName).data().toString(),
              "AREA_CODE");
    f.Click("rbtnPrefixUser");
    EXPECT_EQ(domains->model().index(area, DomainsPage::kDomainName).data().toString(),
              "D_AREA_CODE");
    // Scrolling the grid takes an open chooser away.
    ClickCell(domains, area + 1, DomainsPage::kType);
    ASSERT_TRUE(domains->findChild<QComboBox*>("cbxFieldType"));
    // The core's chooser turns invisible at once, but the widget over the cell is looked for only
    // after the event loop has run for a moment.
    domains->verticalScrollBar()->setValue(1);
    EXPECT_FALSE(w.domains.cbxFieldType.Visible);
    QTest::qWait(20);
    EXPECT_FALSE(domains->findChild<QComboBox*>("cbxFieldType"));
    // Back at the top before the next click, so the walk goes on from an unscrolled grid.
    domains->verticalScrollBar()->setValue(0);

    ClickCell(domains, area, DomainsPage::kType);
    // Looked up afresh, as the widget opened before the scrolling no longer exists.
    auto* type_chooser = domains->findChild<QComboBox*>("cbxFieldType");
    ASSERT_TRUE(type_chooser) << "the type chooser opens over the cell";
    EXPECT_TRUE(w.domains.cbxFieldType.Visible);
    EXPECT_EQ(type_chooser->currentText(), "CHAR");
    const int varchar = type_chooser->findText("VARCHAR");
    type_chooser->setCurrentIndex(varchar);
    // Qt sends `activated` only for a choice made by the user, not for setCurrentIndex, so the
    // test sends it itself to stand for the user's pick.
    emit type_chooser->activated(varchar);
    EXPECT_EQ(w.domains.sgrDomains.Cell(DomainsPage::kType, gui::GridModel::CoreRow(area)),
              "VARCHAR");
    EXPECT_FALSE(w.domains.cbxFieldType.Visible);
    QTest::qWait(20);
    EXPECT_FALSE(domains->findChild<QComboBox*>("cbxFieldType")) << "closed after the choice";
    f.Next(3);

    // Fields: CUSTOMER chosen; the domain chooser takes a typed name; an index row moves.
    const auto customer =
        static_cast<int>(std::find(w.fields.cbxSTableNames.Items.begin(),
                                   w.fields.cbxSTableNames.Items.end(), "CUSTOMER") -
                         w.fields.cbxSTableNames.Items.begin());
    f.Find<QComboBox>("cbxSTableNames")->setCurrentIndex(customer);
    EXPECT_EQ(w.CurrentTable, customer);
    gui::GridView* fields = f.Grid("sgrFields");
    ASSERT_EQ(fields->model().rowCount(), 10);
    EXPECT_EQ(fields->model().index(0, FieldsPage::kFieldName).data().toString(), "CUSTNO");
    EXPECT_EQ(w.PictureAt("sgrFields", FieldsPage::kKey, 1), CellPicture::Key);
    // Core row 2 is the second field, the same one as model row 1 below. The name must be long
    // enough to split: its first character is typed into the grid and opens the chooser, the rest
    // is typed into the chooser.
    const std::string domain = w.fields.sgrFields.Cell(FieldsPage::kDomainName, 2);
    ASSERT_GT(domain.size(), 2u);
    fields->setFocus();
    fields->setCurrentIndex(fields->model().index(1, FieldsPage::kDomainName));
    QTest::keyClick(fields, domain[0]);
    auto* domain_chooser = fields->findChild<QComboBox*>("cbxDomainName");
    ASSERT_TRUE(domain_chooser) << "a typed key opens the domain chooser";
    EXPECT_EQ(domain_chooser->currentText().toStdString(), domain.substr(0, 1));
    QTest::keyClicks(domain_chooser->lineEdit(), QString::fromStdString(domain.substr(1)));
    // The cell already holds the full name before Return is pressed, so the typed text reaches the
    // core without being confirmed.
    EXPECT_EQ(w.fields.sgrFields.Cell(FieldsPage::kDomainName, 2), domain);
    // Typing must not add an entry to the chooser's list.
    EXPECT_EQ(domain_chooser->count(), static_cast<int>(w.fields.cbxDomainName.Items.size()));
    QTest::keyClick(domain_chooser->lineEdit(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_FALSE(fields->findChild<QComboBox*>("cbxDomainName")) << "Return closes the chooser";
    EXPECT_EQ(w.fields.sgrFields.Cell(FieldsPage::kDomainName, 2), domain);

    gui::GridView* indexes = f.Grid("sgrIndexes");
    ASSERT_EQ(indexes->model().rowCount(), 2);
    indexes->setCurrentIndex(indexes->model().index(1, 1));
    // Model row 1 is core row 2, so CUSCity moves up to core row 1 and PK_CUSTOMER drops to row 2.
    // The Down press that follows selects nothing anew: it can undo the move only because the
    // current row went along with CUSCity.
    f.Click("btnIndexUp");
    EXPECT_EQ(w.fields.sgrIndexes.Cell(1, 1), "CUSCity");
    EXPECT_EQ(w.fields.sgrIndexes.Cell(1, 2), "PK_CUSTOMER");
    f.Click("btnIndexDown");
    EXPECT_EQ(w.fields.sgrIndexes.Cell(1, 1), "PK_CUSTOMER");
    f.Next(4);

    // Creating: the lists, the whole script generated and run on the database.
    auto* creating_tables = f.Find<QListWidget>("clbxSTables");
    ASSERT_EQ(creating_tables->count(), 11);
    EXPECT_GE(ListRow(creating_tables, "AREA_CODE_LIST"), 0);
    const int general_item = ListRow(creating_tables, "GENERAL");
    ASSERT_GE(general_item, 0);
    // GENERAL was taken out on the Tables page: it is still among the 11 entries, but unchecked
    // and disabled, so it cannot be ticked here.
    EXPECT_EQ(creating_tables->item(general_item)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(creating_tables->item(general_item)->flags() & Qt::ItemIsEnabled);
    // ROMAN8 unchecked in the list stays out of the script.
    const int roman = ListRow(creating_tables, "ROMAN8");
    ASSERT_GE(roman, 0);
    creating_tables->item(roman)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(w.creating.clbxSTables.Items[static_cast<std::size_t>(roman)].Checked);
    f.Click("btnGenerateAll");
    EXPECT_TRUE(w.ScriptGenerated);
    auto* script = f.Find<QPlainTextEdit>("memSQL");
    EXPECT_TRUE(script->toPlainText().contains("CREATE TABLE CUSTOMER"));
    EXPECT_FALSE(script->toPlainText().contains("CREATE TABLE ROMAN8"));
    // Text of N lines has N - 1 line breaks, so three lines give a count of 2 and 2 + 1 = 3. The
    // view and the core must agree on the number.
    EXPECT_EQ(script->toPlainText().count('\n') + 1,
              static_cast<int>(w.creating.memSQL.Lines.size()));

    // The script saved through the file dialog.
    f.boxes->files = {(f.dir / "saved.sql").string()};
    f.Click("btnSaveScript");
    // An emptied queue shows that the dialog was really asked and took the prepared file name.
    EXPECT_TRUE(f.boxes->files.empty());
    EXPECT_EQ(testkit::ReadFile(f.dir / "saved.sql").substr(0, 6), "CREATE");
    auto* items = f.Find<QListWidget>("chkListSQL");
    ASSERT_GT(items->count(), 10);
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                      items->visualItemRect(items->item(1)).center());
    EXPECT_EQ(w.creating.chkListSQL.ItemIndex, 1);
    auto* text = f.Find<QPlainTextEdit>("memSQLText");
    EXPECT_EQ(text->toPlainText(), items->item(1)->text());
    // Typed lines go into the memo's lines.
    text->clear();
    QTest::keyClicks(text, "SELECT 1");
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "FROM RDB$DATABASE");
    EXPECT_EQ(w.creating.memSQLText.Lines,
              (std::vector<std::string>{"SELECT 1", "FROM RDB$DATABASE"}));
    // Emptied so that the last box looked at below belongs to this run of the script.
    f.boxes->boxes.clear();
    f.Click("btnExecScript");
    ASSERT_FALSE(f.boxes->boxes.empty());
    EXPECT_TRUE(f.boxes->boxes.back().text.find("SQL scripts executed") != std::string::npos);
    // Emptied again because the Transfer page's check expects exactly three boxes, the ones from
    // the copy.
    f.boxes->boxes.clear();
    f.Next(5);

    // Transfer: CUSTOMER copied, the bar shown while it runs, the count arriving.
    auto* dest_tables = f.Find<QListWidget>("lbxDTableNames");
    EXPECT_GE(ListRow(dest_tables, "CUSTOMER"), 0);
    EXPECT_EQ(f.Grid("sgrDataFields")->model().rowCount(), 0) << "no source table chosen yet";
    auto* source_tables = f.Find<QListWidget>("lbxSTableNames");
    const int cust = ListRow(source_tables, "CUSTOMER.DB");
    ASSERT_GE(cust, 0);
    QTest::mouseClick(source_tables->viewport(), Qt::LeftButton, {},
                      source_tables->visualItemRect(source_tables->item(cust)).center());
    gui::GridView* data_fields = f.Grid("sgrDataFields");
    ASSERT_EQ(data_fields->model().rowCount(), 10);
    EXPECT_EQ(dest_tables->currentRow(), ListRow(dest_tables, "CUSTOMER"))
        << "the destination table of the same name is chosen with it";
    const int state = RowOf(data_fields, 1, "State/Prov");
    ASSERT_GE(state, 0);
    EXPECT_EQ(w.PictureAt("sgrDataFields", 3, gui::GridModel::CoreRow(state)),
              CellPicture::Warning);

    auto* bar = f.Find<QProgressBar>("ProgressBar1");
    EXPECT_TRUE(bar->isHidden());
    // What the window looks like at one moment of the copy, filled by position below.
    // `next_enabled` takes its value from btnPrev.
    struct Sample {
        bool bar_visible;
        int value, maximum;
        bool next_enabled, transfer_enabled;
    };
    std::vector<Sample> samples;
    // Called while the copy lets events through, the one chance to see the window in mid-copy. It
    // holds references to locals of this test, so it is taken off again right after the click.
    f.host.SetEventsObserver([&] {
        samples.push_back({bar->isVisible(), bar->value(), bar->maximum(),
                           f.Find<QPushButton>("btnPrev")->isEnabled(),
                           f.Find<QPushButton>("btnTransferQuery")->isEnabled()});
    });
    // Yes to both questions, in the order they are asked: copy the records, then empty the
    // destination table. The third box only reports the result.
    f.boxes->replies = {true, true};
    f.Click("btnTransferQuery");
    f.host.SetEventsObserver({});
    ASSERT_FALSE(samples.empty()) << "the copy lets the window repaint";
    EXPECT_TRUE(samples.front().bar_visible);
    // The bar runs to the table's 20 records. The first look at the window comes with 10 of them
    // done, the last with all 20.
    EXPECT_EQ(samples.front().maximum, 20);
    EXPECT_EQ(samples.front().value, 10);
    EXPECT_EQ(samples.back().value, 20);
    EXPECT_FALSE(samples.front().next_enabled) << "the panel is kept away during the copy";
    EXPECT_FALSE(samples.front().transfer_enabled);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(f.Find<QPushButton>("btnPrev")->isEnabled());
    EXPECT_EQ(f.Find<QLabel>("lblRecCount")->text(), "20");
    EXPECT_TRUE(f.Find<QLabel>("lblRowsPerSecond")->text().isEmpty())
        << "the rate goes with the bar: "
        << f.Find<QLabel>("lblRowsPerSecond")->text().toStdString();
    const std::vector<std::string> texts = f.boxes->Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Copy 20 records from CUSTOMER.DB to CUSTOMER ?");
    EXPECT_EQ(texts[1], "Empty table CUSTOMER before data transfer?");
    EXPECT_EQ(texts[2], "20 records from 20 were inserted");
    EXPECT_TRUE(f.Find<QPlainTextEdit>("memReport")
                    ->toPlainText()
                    .contains("20 records read: 20 inserted, 0 failed"));

    // Screenshots of every page, walking back; Back keeps the filled grids.
    const char* names[] = {"databases", "tables", "domains", "fields", "creating", "transfer"};
    // Pages count from 0 but the files from 1, so page 5 is saved as page-6-transfer.png and page
    // 0 as page-1-databases.png.
    for (int page = 5; page >= 0; --page) {
        ASSERT_EQ(f.Page(), page);
        // Lets pending layout and painting finish before the picture is taken.
        QTest::qWait(10);
        const QPixmap shot = f.window->grab();
        // A grabbed pixmap is measured in device pixels. Divided by the ratio it gives the
        // window's logical size: at a ratio of 2, 1156 x 860 becomes 578 x 430.
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(578, 430));
        for (const fs::path& out : ScreenshotDirs()) {
            fs::create_directories(out);
            const std::string file =
                (out / ("page-" + std::to_string(page + 1) + "-" + names[page] + ".png")).string();
            EXPECT_TRUE(shot.save(QString::fromStdString(file), "PNG")) << file;
        }
        // The first page has nothing before it, so the walk ends there without a press.
        if (page > 0) f.Click("btnPrev");
    }
}

}  // namespace
}  // namespace dorvask::testing
