// The pages that shape and move the data: Fields, Creating and Transfer.

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "gui/binder.h"
#include "gui/grid_view.h"
#include "gui/pages.h"

namespace dorvask::gui {

namespace {

// These buttons are made directly, not through the binder, so no core control stands behind them:
// the caller connects the click itself.
QToolButton* ArrowButton(const char* name, Qt::ArrowType arrow, const QString& tip) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setToolTip(tip);
    return button;
}

}  // namespace

// A row of table controls stands above a splitter with the field grid and the index grid. The
// splitter has the only stretch factor of the page, so it takes the spare height.
QWidget* MakeFieldsPage(Binder& b) {
    FieldsPage& fp = b.wizard().fields;
    auto* page = new QWidget;
    QBoxLayout* col = layout::Box(page, QBoxLayout::TopToBottom, 3);

    // The table chooser picks one of the listed tables; typed names would match none.
    QComboBox* tables = b.Combo("cbxSTableNames", 0);
    tables->setMinimumWidth(150);
    // The row is left-aligned: its closing stretch takes the spare width, and the chooser keeps at
    // least the 150 pixels set above.
    col->addWidget(layout::Row({b.Label(fp.lblTableName), tables, b.Button("btnCorrectFieldData"),
                                b.Button("btnAddField"), b.Button("btnDelField")}));

    auto* split = new QSplitter(Qt::Vertical);
    // Keeps either grid from being dragged down to nothing.
    split->setChildrenCollapsible(false);
    GridView* fields = b.Grid("sgrFields");
    fields->SetColumnWidths({24, 104, 104, 66, 40, 40, 50, 36, 44, 90, 160});
    fields->SetStretchColumns({FieldsPage::kFieldName, FieldsPage::kDomainName});
    fields->AddChooser(FieldsPage::kDomainName, fp.cbxDomainName, CellDelegate::Typing::Live);
    // The choices come from the type list of the Domains page, so both pages offer the same types;
    // the typing mode differs, being OnCommit there.
    fields->AddChooser(FieldsPage::kType, b.wizard().domains.cbxFieldType,
                       CellDelegate::Typing::None);
    split->addWidget(fields);

    GridView* indexes = b.Grid("sgrIndexes");
    indexes->SetColumnWidths({24, 110, 140, 52, 52, 60, 44});
    indexes->SetStretchColumns({FieldsPage::kIndexName, FieldsPage::kFieldsList});
    QToolButton* up = ArrowButton("btnIndexUp", Qt::UpArrow, QObject::tr("Move the index up"));
    QToolButton* down =
        ArrowButton("btnIndexDown", Qt::DownArrow, QObject::tr("Move the index down"));
    // The grid is the context object of both connections. Qt drops them when the grid is
    // destroyed, so the captured pointer is not used after that.
    QObject::connect(up, &QToolButton::clicked, indexes,
                     [indexes] { indexes->MoveCurrentRow(-1); });
    QObject::connect(down, &QToolButton::clicked, indexes,
                     [indexes] { indexes->MoveCurrentRow(1); });
    // A splitter holds widgets, not layouts, so the index grid and its arrow buttons are wrapped
    // in one widget that moves as a single pane.
    auto* lower = new QWidget;
    QBoxLayout* lower_row = layout::Box(lower, QBoxLayout::LeftToRight, 3);
    lower_row->addWidget(indexes, 1);
    lower_row->addWidget(layout::Stack({up, down}));
    split->addWidget(lower);
    // The weights favour the field grid when the splitter is resized; the user can still drag the
    // handle.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    col->addWidget(split, 1);
    return page;
}

// The tabs stand on the left and the list of script items on the right, sharing the width 3 to 2.
// The tab contents come from the layout helpers, which the margin loop below relies on.
QWidget* MakeCreatingPage(Binder& b) {
    CreatingPage& cp = b.wizard().creating;
    auto* page = new QWidget;
    QBoxLayout* row = layout::Box(page, QBoxLayout::LeftToRight, 6);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabsCreating"));
    tabs->setDocumentMode(false);
    // Index 1 is the check list: it takes the spare height between its caption and the row of
    // buttons.
    tabs->addTab(
        layout::Stack({b.Label(cp.lblDomains), b.CheckList("clbxSDomains"),
                       layout::Row({b.Button("btnCreateDomain"), b.Button("btnCreateAllDomains")})},
                      1),
        QObject::tr("Domains"));
    // No stretch index is given, so the helper adds a stretch under these five widgets.
    QWidget* table_options =
        layout::Stack({b.Button("btnCreateIBTable"), b.Button("btnCreateAllTables"),
                       b.CheckBox("chkCreateIndexes"), b.CheckBox("chkCreateGenerators"),
                       b.List("lbxAliasTables")});
    auto* tables_tab = new QWidget;
    QBoxLayout* tables_row = layout::Box(tables_tab, QBoxLayout::LeftToRight, 4);
    // The stack of caption and table list takes the spare width of the tab, and the options beside
    // it keep their own.
    tables_row->addWidget(layout::Stack({b.Label(cp.lblTableNames), b.CheckList("clbxSTables")}, 1),
                          1);
    tables_row->addWidget(table_options);
    tabs->addTab(tables_tab, QObject::tr("Tables"));
    // Here the memo is the first widget, so index 0 lets the text grow and keeps the buttons at
    // the bottom.
    tabs->addTab(layout::Stack({b.Memo("memSQL", true),
                                layout::Row({b.Button("btnSaveScript"), b.Button("btnLoadScript"),
                                             b.Button("btnClearScript")})},
                               0),
                 QObject::tr("SQL Script"));
    tabs->addTab(layout::Stack({b.Memo("memSQLText", true),
                                layout::Row({b.Button("btnSaveSQLText"), b.Button("btnExecSQL")})},
                               0),
                 QObject::tr("SQL Text"));
    QPlainTextEdit* check = b.Memo("memCheckData", true);
    check->setReadOnly(true);  // a report of the values read, not an input
    tabs->addTab(layout::Stack({check}, 0), QObject::tr("Check Data"));
    // The helpers build their layouts without margins, which would put the contents right against
    // the tab frame. The loop must come after the last addTab to reach each tab, and a tab widget
    // without a layout would give a null pointer here.
    for (int i = 0; i < tabs->count(); ++i)
        tabs->widget(i)->layout()->setContentsMargins(4, 4, 4, 4);
    row->addWidget(tabs, 3);

    QListWidget* items = b.CheckList("chkListSQL");
    // The list at index 1 takes the height, which leaves the three buttons below it.
    row->addWidget(layout::Stack({static_cast<QWidget*>(b.Label(cp.lblScript)), items,
                                  b.Button("btnGenerateAll"), b.Button("btnExecScript"),
                                  b.Button("btnExecuteSelectedSQLs")},
                                 1),
                   2);
    return page;
}

// A splitter with source tables, destination tables and fields stands above the report and the
// transfer controls. The two parts share the spare height 3 to 2.
QWidget* MakeTransferPage(Binder& b) {
    TransferPage& tp = b.wizard().transfer;
    auto* page = new QWidget;
    QBoxLayout* col = layout::Box(page, QBoxLayout::TopToBottom, 4);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->addWidget(layout::Stack({b.Label(tp.lblSourceTables), b.List("lbxSTableNames")}, 1));
    split->addWidget(layout::Stack({b.Label(tp.lblDestination), b.List("lbxDTableNames")}, 1));
    GridView* fields = b.Grid("sgrDataFields");
    fields->SetColumnWidths({24, 84, 84, 34});
    // Columns 1 and 2 are the two 84-pixel ones and share the spare width; the outer columns, 24
    // and 34 pixels, do not stretch.
    fields->SetStretchColumns({1, 2});
    fields->SetShrinkToFit();  // the Diff marks stay in view
    // Placed under the grid, outside its cells. The stretch index 1 below goes to the grid, so the
    // chooser keeps the height of one line.
    QComboBox* chooser = b.Combo("ComboBox1");
    split->addWidget(layout::Stack({b.Label(tp.lblFieldNames), fields, chooser}, 1));
    // The third pane gets twice the weight of each table list, since its grid has several columns
    // to show.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 2);
    col->addWidget(split, 3);

    auto* lower = new QHBoxLayout;
    lower->setSpacing(6);
    // Fixed width, so the summary's columns line up.
    lower->addWidget(b.Memo("memReport", true, true), 1);
    QProgressBar* progress = b.Progress("ProgressBar1");
    progress->setTextVisible(true);
    QLabel* count = b.Label("lblRecCount");
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed caption made here; the number beside it is a label from the binder.
    auto* records = new QLabel(QObject::tr("Records:"));
    // The speed beside the bar; room for "999999 rows/s" so the bar does not jump.
    QLabel* rate = b.Label("lblRowsPerSecond");
    rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured in the label's own font, so the room fits whatever font is in use.
    rate->setMinimumWidth(rate->fontMetrics().horizontalAdvance(QStringLiteral("999999 rows/s")));
    // The last row passes true, so the progress bar takes the spare width and the speed keeps its
    // minimum. The other two rows are left-aligned. The memo beside this stack has the stretch
    // factor and gets the width left over.
    QWidget* controls = layout::Stack(
        {b.CheckBox("chkEmptyTable"), b.CheckBox("chkNullDates"), b.CheckBox("chkEmptyStrToNull"),
         b.CheckBox("chkFastLoad"), layout::Row({records, count}),
         layout::Row({b.Button("btnTransferQuery"), b.Button("btnTransferAll")}),
         layout::Row({progress, rate}, true)});
    lower->addWidget(controls);
    col->addLayout(lower, 2);
    return page;
}

}  // namespace dorvask::gui
