// The window's layout at its start size and at twice that size: no caption is cut, and the
// grids, not the option frames, take the room a larger window gives.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include "gui/grid_view.h"
#include "gui_fixture.h"

namespace dorvask::testing {
namespace {

// The visible captions of the current page and the panel that are narrower than their text.
std::vector<std::string> ClippedCaptions(QWidget* window) {
    std::vector<std::string> clipped;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden widgets are skipped, so callers must bring up each page and tab before measuring.
        // Widgets that belong to another top-level window are skipped too.
        if (!w->isVisible() || w->window() != window) continue;
        const QString name = w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className())
                                 : w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label that wraps may be narrower than its text without losing any of it.
            if (label->wordWrap() || label->text().isEmpty()) continue;
            if (label->width() < label->minimumSizeHint().width())
                clipped.push_back(name.toStdString() + ": " + label->text().toStdString());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            if (button->width() < button->sizeHint().width())
                clipped.push_back(name.toStdString() + ": " + button->text().toStdString());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // The title's width in pixels plus 12 for the frame around it: a title 80 wide needs a
            // group at least 92 wide.
            const int title = group->fontMetrics().horizontalAdvance(group->title()) + 12;
            if (group->width() < title) clipped.push_back(group->title().toStdString());
        }
    }
    return clipped;
}

// Grid columns narrower than their header text.
std::vector<std::string> CutHeaders(QWidget* window) {
    std::vector<std::string> cut;
    for (auto* grid : window->findChildren<gui::GridView*>()) {
        if (!grid->isVisible()) continue;
        const QFontMetrics metrics(grid->horizontalHeader()->font());
        for (int col = 0; col < grid->model().columnCount(); ++col) {
            const QString header =
                grid->model().headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
            // The header needs 8 pixels beyond its text, so one 60 wide passes in a column of 68
            // and is reported at 67.
            if (grid->columnWidth(col) < metrics.horizontalAdvance(header) + 8)
                cut.push_back(grid->name() + ": " + header.toStdString());
        }
    }
    return cut;
}

TEST(GuiLayout, NoCaptionIsCutAtTheStartSizeOrTwiceIt) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    // The walk fills the pages up to Fields. After that pages are brought up by index, so the two
    // behind Fields are measured as well.
    f.WalkTo(3);
    for (const QSize size : {QSize(578, 430), QSize(1156, 860)}) {
        f.window->resize(size);
        // Layouts are settled by events, so widths are read only after the event loop has run.
        QTest::qWait(10);
        for (int page = 0; page < 6; ++page) {
            f.window->notebook()->setCurrentIndex(page);
            QTest::qWait(10);
            for (auto* tabs : f.window->notebook()->currentWidget()->findChildren<QTabWidget*>()) {
                for (int tab = 0; tab < tabs->count(); ++tab) {
                    tabs->setCurrentIndex(tab);
                    QTest::qWait(5);
                    EXPECT_EQ(ClippedCaptions(f.window.get()), std::vector<std::string>{})
                        << size.width() << " page " << page << " tab " << tab;
                }
            }
            // Checked once more outside the tab loop, since a page without tabs never enters it.
            EXPECT_EQ(ClippedCaptions(f.window.get()), std::vector<std::string>{})
                << size.width() << " page " << page;
            EXPECT_EQ(CutHeaders(f.window.get()), std::vector<std::string>{})
                << size.width() << " page " << page;
        }
    }
}

TEST(GuiLayout, AWiderWindowWidensTheGridsTextColumns) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(1);
    auto* grid = f.Find<gui::GridView>("sgrTables");
    // The options frame is reached through a button it holds, as that button's parent.
    QWidget* options = f.Find<QWidget>("btnCorrectTableData")->parentWidget();
    // Filled: every name is read whole.
    const QFontMetrics metrics(grid->font());
    for (int row = 0; row < grid->model().rowCount(); ++row) {
        const QString name = grid->model().index(row, TablesPage::kTableName).data().toString();
        EXPECT_GE(grid->columnWidth(TablesPage::kTableName), metrics.horizontalAdvance(name))
            << name.toStdString();
    }
    // These widths are taken before the resize. The window then grows by 578 pixels, of which the
    // new name column must gain more than 100, while "Use" and the options frame gain none.
    const int name_before = grid->columnWidth(TablesPage::kNewName);
    const int use_before = grid->columnWidth(TablesPage::kUse);
    const int options_before = options->width();
    f.window->resize(1156, 860);
    QTest::qWait(10);
    EXPECT_GT(grid->columnWidth(TablesPage::kNewName), name_before + 100);
    EXPECT_EQ(grid->columnWidth(TablesPage::kUse), use_before);
    EXPECT_EQ(options->width(), options_before);
    int total = 0;
    for (int col = 0; col < grid->model().columnCount(); ++col)
        total += grid->columnWidth(col);
    // The columns may not run past the view and may leave fewer than 8 pixels free: with a view
    // 700 wide, totals from 693 to 700 pass.
    EXPECT_LE(total, grid->viewport()->width());
    EXPECT_GT(total, grid->viewport()->width() - 8) << "the columns fill the grid";
}

TEST(GuiLayout, TheNarrowColumnsAreWholeAtTheStartSize) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(1);
    // The Tables page: Use and Code page end inside the view, the names give up the room.
    auto* tables = f.Find<gui::GridView>("sgrTables");
    QTest::qWait(10);
    // Position plus width is the column's right edge in the view, so this fails as soon as part of
    // the column is cut off.
    EXPECT_LE(tables->columnViewportPosition(TablesPage::kCodePage) +
                  tables->columnWidth(TablesPage::kCodePage),
              tables->viewport()->width());
    EXPECT_EQ(tables->horizontalScrollBar()->maximum(), 0) << "nothing to scroll to";
    const QFontMetrics metrics(tables->horizontalHeader()->font());
    EXPECT_GE(tables->columnWidth(TablesPage::kCodePage),
              metrics.horizontalAdvance(QStringLiteral("Code page")));
    // The Domains page: the longest type name fits its column.
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 2);
    auto* domains = f.Find<gui::GridView>("sgrDomains");
    // Uses the same 8 pixels of room beyond the text as the header check.
    EXPECT_GE(domains->columnWidth(DomainsPage::kType),
              domains->fontMetrics().horizontalAdvance(QStringLiteral("DOUBLE PRECISION")) + 8);
}

}  // namespace
}  // namespace dorvask::testing
