// The whole migration of the Paradox tables driven from the keyboard alone: every key goes
// to the widget that has the focus, the message boxes are answered with Enter, and the rows
// end up in a new embedded database.

#include <gtest/gtest.h>

#include <map>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include "gui/grid_view.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

struct KeyboardWalk : GuiFixture {
    KeyboardWalk() {
        boxes->keyboard = true;
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The focused widget. A closed message box gives the activation back to the window, as
    // a window manager does; the offscreen platform leaves that to us.
    QWidget* Focus() {
        if (!QApplication::activeWindow()) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        return QApplication::focusWidget();
    }
    // The focused widget is that control, or the editor inside it.
    bool Focused(const char* name) {
        for (QWidget* w = Focus(); w; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String(name)) return true;
        }
        return false;
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = Focus();
        ASSERT_TRUE(focus) << "no widget has the focus";
        QTest::keyClick(focus, key, modifiers);
        // An accelerator presses its button the way a click is shown: a moment later.
        if (modifiers & Qt::AltModifier) QTest::qWait(150);
    }
    void Keys(const std::string& text) {
        QWidget* focus = Focus();
        ASSERT_TRUE(focus) << "no widget has the focus";
        QTest::keyClicks(focus, QString::fromStdString(text));
    }
    // Tab until the control has the focus, as a person would.
    void TabTo(const char* name) {
        for (int i = 0; i < 100 && !Focused(name); ++i)
            Key(Qt::Key_Tab);
        ASSERT_TRUE(Focused(name)) << "Tab never reaches " << name << "; the focus is on "
                                   << (Focus() ? Focus()->objectName().toStdString() : "nothing");
    }
    // Replaces a text box's text by typing.
    void Retype(const char* name, const std::string& text) {
        TabTo(name);
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Backspace);
        Keys(text);
    }
    // Next with its accelerator; no box may come up on the way.
    void Next(int expected_page) {
        const std::size_t seen = boxes->boxes.size();
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(boxes->boxes.size(), seen) << boxes->boxes.back().text;
        ASSERT_EQ(Page(), expected_page);
    }
};

// The Alt letters of the buttons in view, each tab of a page in turn: none is given twice.
TEST(GuiKeyboard, NoAltLetterBelongsToTwoButtonsInView) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(4);
    auto check = [&f](const std::string& where) {
        std::map<QChar, QString> owner;
        for (auto* button : f.window->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(f.window.get())) continue;
            const QString text = button->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            if (amp < 0 || amp + 1 >= text.size()) continue;
            const QChar letter = text.at(amp + 1).toUpper();
            auto [it, added] = owner.emplace(letter, text);
            EXPECT_TRUE(added) << where << ": Alt+" << QString(letter).toStdString() << " for "
                               << it->second.toStdString() << " and " << text.toStdString();
        }
    };
    for (int page : {4, 3, 2, 1, 0}) {
        ASSERT_EQ(f.Page(), page);
        for (auto* tabs : f.window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(f.window.get())) continue;
            for (int t = 0; t < tabs->count(); ++t) {
                tabs->setCurrentIndex(t);
                check("page " + std::to_string(page) + ", " + tabs->tabText(t).toStdString());
            }
        }
        check("page " + std::to_string(page));
        if (page > 0) f.Click("btnPrev");
    }
}

TEST(GuiKeyboard, AllSixPagesWithoutTheMouseEndWithTheRowsInTheDatabase) {
    DORVASK_REQUIRE_FIXTURES();
    KeyboardWalk f;
    Wizard& w = f.w();

    // Databases: the source directory, a new UTF8 database made with "Create".
    f.Key(Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(w.databases.rbtnDirectory.Checked);
    f.Retype("dedtDatabaseName", f.ParadoxDb());
    const std::string database = (f.dir / "keys.fdb").string();
    f.Retype("fedtDestDatabase", database);
    f.Retype("lbxDCharSet", "UTF8");
    EXPECT_EQ(w.databases.lbxDCharSet.Text, "UTF8");
    f.TabTo("btnCreateIBDatabase");
    f.Key(Qt::Key_Space);
    ASSERT_EQ(f.boxes->Texts(), std::vector<std::string>{"Database " + database + " is created"});
    f.boxes->boxes.clear();
    f.Next(1);

    // Tables: GENERAL taken out by clearing its mark in the "Use" column.
    f.TabTo("sgrTables");
    auto* tables = f.Find<gui::GridView>("sgrTables");
    const Grid& grid = tables->model().grid();
    int general = -1;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (grid.Cell(TablesPage::kTableName, r) == "GENERAL.DB") general = r;
    }
    ASSERT_GT(general, 0);
    f.Key(Qt::Key_Home, Qt::ControlModifier);
    for (int r = 1; r < general; ++r)
        f.Key(Qt::Key_Down);
    while (tables->currentIndex().column() != TablesPage::kUse)
        f.Key(Qt::Key_Right);
    f.Key(Qt::Key_Space);
    EXPECT_EQ(w.tables.sgrTables.Cell(TablesPage::kUse, general), "") << "Space clears the mark";
    f.Next(2);
    f.Next(3);
    f.Next(4);

    // Creating: the whole script generated and run with the accelerators.
    f.Key(Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(w.ScriptGenerated);
    EXPECT_TRUE(f.Find<QPlainTextEdit>("memSQL")->toPlainText().contains("CREATE TABLE CUSTOMER"));
    f.Key(Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_NE(f.boxes->boxes[0].text.find("SQL scripts executed"), std::string::npos)
        << f.boxes->boxes[0].text;
    f.boxes->boxes.clear();
    f.Next(5);

    // Transfer: every used table copied, the questions answered with Enter.
    f.TabTo("btnTransferAll");
    f.Key(Qt::Key_Space);
    const std::vector<std::string> texts = f.boxes->Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find(" records of 10 tables into " + database + "?"), std::string::npos)
        << texts[0];
    const CopyAllResult& result = w.transfer_all.LastResult();
    ASSERT_EQ(result.tables.size(), 10u);
    for (const TableCopyResult& r : result.tables) {
        EXPECT_EQ(r.error, "") << r.destination;
        EXPECT_GT(r.counts.records, 0) << r.destination;
        EXPECT_EQ(f.Single("select count(*) from " + SafeTableName(r.destination)),
                  std::to_string(r.counts.records))
            << r.destination;
    }
    EXPECT_EQ(f.Single("select count(*) from rdb$relations where rdb$relation_name = 'GENERAL'"),
              "0");

    // One table again: chosen in the source list with the arrow keys, copied with
    // "Transfer Data".
    f.boxes->boxes.clear();
    f.TabTo("lbxSTableNames");
    auto* sources = f.Find<QListWidget>("lbxSTableNames");
    f.Key(Qt::Key_Home);
    while (sources->currentItem() && sources->currentItem()->text() != "CUSTOMER.DB" &&
           sources->currentRow() + 1 < sources->count())
        f.Key(Qt::Key_Down);
    ASSERT_EQ(sources->currentItem()->text(), "CUSTOMER.DB");
    EXPECT_EQ(f.Find<QListWidget>("lbxDTableNames")->currentItem()->text(), "CUSTOMER");
    f.TabTo("btnTransferQuery");
    f.Key(Qt::Key_Space);
    EXPECT_EQ(f.boxes->Texts(),
              (std::vector<std::string>{"Copy 20 records from CUSTOMER.DB to CUSTOMER ?",
                                        "Empty table CUSTOMER before data transfer?",
                                        "20 records from 20 were inserted"}));
    EXPECT_EQ(f.Single("select count(*) from CUSTOMER"), "20");
}

}  // namespace
}  // namespace dorvask::testing
