// The pages that describe the source: Databases, Tables and Domains.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <string>

#include "gui/binder.h"
#include "gui/grid_view.h"
#include "gui/pages.h"

namespace dorvask::gui {

namespace {

// The cast is unchecked: the widget must already carry a box layout. It is used here on the frames
// of layout::Panel, which install a QVBoxLayout.
QBoxLayout* Column(QWidget* w) {
    return static_cast<QBoxLayout*>(w->layout());
}

// The widgets take layout positions 0 to n-1 and the closing stretch takes position n.
// MakeDomainsPage counts on this order when it inserts a further row.
QGroupBox* Group(const QString& title, std::initializer_list<QWidget*> widgets) {
    auto* group = new QGroupBox(title);
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(6, 2, 6, 4);
    box->setSpacing(1);
    for (QWidget* w : widgets)
        box->addWidget(w);
    box->addStretch(1);
    return group;
}

}  // namespace

// Stacks three panels (source, destination, script) at their natural height; the stretch added
// last takes what is left, so the panels stay at the top. The page comes back without a parent,
// and the caller has to give it one.
QWidget* MakeDatabasesPage(Binder& b) {
    auto* page = new QWidget;
    QBoxLayout* col = layout::Box(page, QBoxLayout::TopToBottom, 6);

    QWidget* source = layout::Panel();
    QBoxLayout* upper = Column(source);
    upper->addWidget(layout::Heading(b.Label("lblSource")));
    // The grid starts without a parent widget. Adding it to the panel's layout below hands over
    // its ownership and makes the panel the parent of the widgets placed in it.
    auto* modes = new QGridLayout;
    modes->setHorizontalSpacing(6);
    modes->setVerticalSpacing(3);
    // Sits in the second column, above the input boxes; the first cell of this row stays empty.
    modes->addWidget(b.Label("lblSourceFrame"), 0, 1);
    modes->addWidget(b.Radio("rbtnAlias"), 1, 0);
    modes->addWidget(b.Combo("cbxDatabaseAliases"), 1, 1);
    modes->addWidget(b.Radio("rbtnDirectory"), 2, 0);
    modes->addWidget(b.Edit("dedtDatabaseName"), 2, 1);
    modes->addWidget(b.Radio("rbtnFromINI"), 3, 0);
    modes->addWidget(b.Edit("fedtINIfile"), 3, 1);
    modes->addWidget(b.Label("lblCodePage"), 4, 0);
    modes->addWidget(b.Combo("cbxCodePage"), 4, 1);
    modes->setColumnStretch(1, 1);
    upper->addLayout(modes);
    col->addWidget(source);

    QWidget* dest = layout::Panel();
    QBoxLayout* lower = Column(dest);
    lower->addWidget(layout::Heading(b.Label("lblDestination")));
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(3);
    form->addWidget(b.Label("lblName"), 0, 0);
    // Spans the three columns right of its label, so the name gets the full width that two
    // settings share in the rows below.
    form->addWidget(b.Edit("fedtDestDatabase"), 0, 1, 1, 3);
    // Two settings a row: the window is small and each box is short.
    const std::pair<const char*, QWidget*> settings[] = {
        {"lblUser", b.Edit("edtDUserName")},       {"lblPassword", b.Edit("edtDPassword")},
        {"lblRole", b.Edit("edtDRole")},           {"lblCharSet", b.Combo("lbxDCharSet")},
        {"lblPageSize", b.Combo("cbxPageSize")},   {"lblDialect", b.Spin("upDDialect")},
        {"lblDCodePage", b.Combo("cbxDCodePage")},
    };
    int i = 0;
    for (const auto& [label, field] : settings) {
        // Row 0 holds the database name, so settings begin at row 1, and each takes two columns.
        // For i = 3 (lblCharSet) the row is 1 + 3 / 2 = 2 and the pair starts at column 2, with
        // the box in column 3. The seventh, i = 6, stands alone in row 4 at column 0.
        const int row = 1 + i / 2, pair = (i % 2) * 2;
        form->addWidget(b.Label(label), row, pair);
        form->addWidget(field, row, pair + 1);
        ++i;
    }
    // Columns 1 and 3 hold the boxes and share the spare width equally; the label columns stay as
    // narrow as their texts.
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    lower->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(b.Button("btnDConnect"));
    buttons->addWidget(b.Button("btnCreateIBDatabase"));
    lower->addLayout(buttons);
    col->addWidget(dest);

    QWidget* script = layout::Panel();
    QBoxLayout* bottom = Column(script);
    auto* script_row = new QHBoxLayout;
    script_row->addWidget(layout::Heading(b.Label("lblScript")));
    script_row->addWidget(b.Edit("fedtSQLfile"), 1);
    bottom->addLayout(script_row);
    col->addWidget(script);
    col->addStretch(1);
    return page;
}

// The left side, with the grid and its notes, has the only stretch factor in the row, so a wider
// window widens the grid and leaves the options panel as it is.
QWidget* MakeTablesPage(Binder& b) {
    auto* page = new QWidget;
    QBoxLayout* row = layout::Box(page, QBoxLayout::LeftToRight, 6);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    GridView* grid = b.Grid("sgrTables");
    // The code page column takes no more than its heading: the names get the room.
    grid->SetColumnWidths({24, 140, 140, 40, 0});
    grid->SetStretchColumns({TablesPage::kTableName, TablesPage::kNewName});
    grid->SetShrinkToFit();
    left->addWidget(grid, 1);
    // Wrapping lets a long text grow downwards; without it the label would ask for its whole
    // length as width and widen the page.
    QLabel* hint = b.Label("lblTablesHint");
    hint->setWordWrap(true);
    left->addWidget(hint);
    // A code page the text does not look like, said with the warning sign of its cell.
    QLabel* advice = b.Label("lblCodePageAdvice");
    advice->setWordWrap(true);
    left->addWidget(advice);
    row->addLayout(left, 1);

    QWidget* options = layout::Panel();
    QBoxLayout* right = Column(options);
    right->addWidget(b.Button("btnCorrectTableData"));
    right->addSpacing(4);
    for (const char* name : {"cbxUpperCase", "chkDefaultCharSet", "chkServerDomains"})
        right->addWidget(b.CheckBox(name));
    right->addWidget(b.Button("btnCreateINIfile"));
    right->addStretch(1);
    row->addWidget(options);
    return page;
}

QWidget* MakeDomainsPage(Binder& b) {
    auto* page = new QWidget;
    QBoxLayout* col = layout::Box(page, QBoxLayout::TopToBottom, 3);

    GridView* grid = b.Grid("sgrDomains");
    // The type column takes its chooser with the longest type name, so the chooser keeps to
    // the cell and every type is read whole.
    QComboBox probe;
    // The probe is a local combo box that is never shown. It is filled with the chooser's own
    // items just to be measured, and goes when the function returns.
    for (const std::string& item : b.wizard().domains.cbxFieldType.Items)
        probe.addItem(QString::fromStdString(item));
    // Makes the size hint cover the widest item, not only the current one.
    probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The wider of two measures wins: the probe's hint, or the text "DOUBLE PRECISION" in the
    // grid's font plus 16 pixels. The second is a lower bound that holds even when the item list
    // is empty or has short names only.
    const int type_width =
        std::max(probe.sizeHint().width(),
                 grid->fontMetrics().horizontalAdvance(QStringLiteral("DOUBLE PRECISION")) + 16);
    grid->SetColumnWidths({28, 130, type_width, 40, 44, 56, 50, 60, 150, 70, 44});
    grid->SetStretchColumns({DomainsPage::kDomainName, DomainsPage::kFieldNames});
    // A type name typed here (NUMERIC, BLOB SUB_TYPE 1) is taken when the cell is left.
    grid->AddChooser(DomainsPage::kType, b.wizard().domains.cbxFieldType,
                     CellDelegate::Typing::OnCommit);
    col->addWidget(grid, 1);
    // A destination domain of a field's name that declares another type, said where the
    // numbered domain made instead is seen.
    QLabel* differences = b.Label("lblDomainDifferences");
    differences->setWordWrap(true);
    col->addWidget(differences);

    // These two radio buttons become children of the page itself, while those below belong to
    // their group boxes. Qt keeps auto-exclusive radio buttons apart by parent, so moving a button
    // to another container also changes which ones it switches off.
    auto* mode = new QHBoxLayout;
    mode->addWidget(layout::Heading(b.Label("lblGeneration")));
    mode->addStretch(1);
    mode->addWidget(b.Radio("rbtnEveryFType"));
    mode->addWidget(b.Radio("rbtnEveryFieldName"));
    col->addLayout(mode);

    auto* options = new QHBoxLayout;
    options->setSpacing(4);
    // Group takes only single widgets, so the radio button and its edit box are paired in a layout
    // of their own and put into the group afterwards.
    auto* user = new QHBoxLayout;
    user->setSpacing(2);
    user->addWidget(b.Radio("rbtnPrefixUser"));
    QWidget* prefix = b.Edit("edtPrefix");
    prefix->setMaximumWidth(48);
    user->addWidget(prefix);
    user->addStretch(1);
    QGroupBox* prefixes =
        Group(QObject::tr("Prefix"),
              {b.Radio("rbtnPrefixNone"), b.Radio("rbtnPrefixTab"), b.Radio("rbtnPrefixFld")});
    // Positions 0 to 2 hold the three radio buttons and position 3 the stretch, so inserting at 3
    // puts the row under the buttons and above the stretch. The number must follow when a button
    // is added to the list. The insertion also makes the fourth radio button a child of the same
    // group box.
    static_cast<QVBoxLayout*>(prefixes->layout())->insertLayout(3, user);
    options->addWidget(prefixes);
    options->addWidget(
        Group(QObject::tr("Name"), {b.Radio("rbtnDNameNone"), b.Radio("rbtnDNameType"),
                                    b.Radio("rbtnDNameField"), b.CheckBox("chkDNameCharLen")}));
    options->addWidget(
        Group(QObject::tr("Suffix"),
              {b.Radio("rbtnSuffixNone"), b.Radio("rbtnSuffixNum"), b.Radio("rbtnSuffixLen")}));
    // The stretch after the last button keeps the three together at the top, beside the taller
    // group boxes.
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(3);
    for (const char* name : {"btnDomainAutoCorrect", "btnReadDomains", "btnAdd"})
        buttons->addWidget(b.Button(name));
    buttons->addStretch(1);
    options->addLayout(buttons);
    col->addLayout(options);
    return page;
}

}  // namespace dorvask::gui
