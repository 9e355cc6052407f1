// The choosers laid over grid cells: what they show when they open, their width, and type
// names typed into the Domains grid.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "gui/grid_view.h"
#include "gui_fixture.h"
#include "model/text.h"
#include "model/types.h"

namespace dorvask::testing {
namespace {

// Clicks a cell, which opens the chooser of its column; the chooser or nullptr.
QComboBox* OpenChooser(gui::GridView* view, int row, int col, const char* name) {
    const QModelIndex index = view->model().index(row, col);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    return view->findChild<QComboBox*>(name);
}

int WidestItem(const QComboBox* combo) {
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    return widest;
}

TEST(GuiChoosers, OpenOnTheCellsValueAndShowWholeNames) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(2);
    auto* domains = f.Find<gui::GridView>("sgrDomains");
    QComboBox* type = OpenChooser(domains, 0, DomainsPage::kType, "cbxFieldType");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->currentText().toStdString(),
              f.w().domains.sgrDomains.Cell(DomainsPage::kType, 1));
    EXPECT_GE(type->width(), WidestItem(type)) << "DOUBLE PRECISION is read whole";
    const QRect type_cell = domains->visualRect(domains->model().index(0, DomainsPage::kType));
    EXPECT_LE(type->geometry().right(), type_cell.right() + 1) << "the Size cell stays seen";
    QTest::keyClick(type, Qt::Key_Escape);

    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 3);
    auto* fields = f.Find<gui::GridView>("sgrFields");
    const Grid& grid = f.w().fields.sgrFields;
    // The Fields page's type cells show the source type, which nothing there changes: no
    // chooser opens and nothing can be typed in.
    EXPECT_EQ(OpenChooser(fields, 0, FieldsPage::kType, "cbxFieldType"), nullptr);
    EXPECT_FALSE(fields->model().flags(fields->model().index(0, FieldsPage::kType)) &
                 Qt::ItemIsEditable);

    QComboBox* domain = OpenChooser(fields, 0, FieldsPage::kDomainName, "cbxDomainName");
    ASSERT_TRUE(domain);
    const std::string name = grid.Cell(FieldsPage::kDomainName, 1);
    EXPECT_EQ(domain->currentText().toStdString(), name);
    EXPECT_GE(domain->lineEdit()->width(),
              domain->fontMetrics().horizontalAdvance(QString::fromStdString(name)));
    // Its list reads every name whole, while the chooser keeps to its cell and covers no
    // neighbour.
    EXPECT_GE(domain->view()->minimumWidth(), WidestItem(domain));
    const QRect cell = fields->visualRect(fields->model().index(0, FieldsPage::kDomainName));
    EXPECT_LE(domain->geometry().right(), cell.right() + 1);
}

TEST(GuiChoosers, TypeNamesTypedIntoTheDomainsGridAreTaken) {
    DORVASK_REQUIRE_FIXTURES();
    GuiFixture f;
    f.WalkTo(2);
    auto* domains = f.Find<gui::GridView>("sgrDomains");
    struct Case {
        int row;
        const char* typed;
        std::uint8_t code;
    };
    const Case cases[] = {{0, "NUMERIC", tcNumeric}, {1, "blob sub_type 1", tcBlobText}};
    for (const Case& c : cases) {
        QComboBox* type = OpenChooser(domains, c.row, DomainsPage::kType, "cbxFieldType");
        ASSERT_TRUE(type) << c.typed;
        ASSERT_TRUE(type->isEditable());
        QTest::keyClicks(type->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(domains->findChild<QComboBox*>("cbxFieldType")) << "open while typing";
        QTest::keyClick(type->lineEdit(), Qt::Key_Return);
        QTest::qWait(20);
        EXPECT_FALSE(domains->findChild<QComboBox*>("cbxFieldType")) << c.typed;
        // The list completes a name it holds in its own letters.
        EXPECT_EQ(text::UpperLatin(f.w().domains.sgrDomains.Cell(DomainsPage::kType, c.row + 1)),
                  text::UpperLatin(c.typed));
    }
    f.Click("btnNext");
    ASSERT_EQ(f.Page(), 3);
    for (const Case& c : cases)
        EXPECT_EQ(f.w().Domains[c.row].TypeCode, c.code) << c.typed;
}

}  // namespace
}  // namespace dorvask::testing
