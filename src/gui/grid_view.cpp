#include "gui/grid_view.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <algorithm>

#include "gui/binder.h"

namespace dorvask::gui {

GridView::GridView(Binder& binder, const std::string& name, QWidget* parent)
    : QTableView(parent), binder_(binder), name_(name) {
    Grid& grid = binder.wizard().Get<Grid>(name);
    model_ = new GridModel(grid, this);
    delegate_ = new CellDelegate(
        binder.wizard(), name,
        [this](const std::string& control, EventKind kind) { binder_.Fire(control, kind); }, this);
    setModel(model_);
    setItemDelegate(delegate_);
    setObjectName(QString::fromStdString(name));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(grid.EditableCells
                        ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                              QAbstractItemView::SelectedClicked
                        : QAbstractItemView::NoEditTriggers);
    // Tab moves to the next control, as in every other part of the window; the arrow keys
    // move between cells.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // A name too long for its column keeps both ends, its extension among them.
    setTextElideMode(Qt::ElideMiddle);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(grid.ColumnsResizable ? QHeaderView::Interactive
                                                                   : QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(24);
    if (grid.RowsMovable) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }
    connect(this, &QAbstractItemView::doubleClicked, this, &GridView::OnDoubleClicked);
    auto scrolled = [this] { binder_.Fire(name_, EventKind::TopLeftChanged); };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
}

void GridView::AddChooser(int col, ComboBox& chooser, CellDelegate::Typing typing) {
    delegate_->AddChooser(col, chooser, typing);
}

namespace {

// A fitted column is never wider than this, so one long value does not push the others away.
constexpr int kWidestFit = 260;

}  // namespace

void GridView::SetColumnWidths(std::initializer_list<int> widths) {
    base_widths_.assign(widths.begin(), widths.end());
    FitColumns();
}

void GridView::SetStretchColumns(std::initializer_list<int> cols) {
    stretch_cols_.assign(cols.begin(), cols.end());
    SpreadColumns();
}

void GridView::FitColumns() {
    const QFontMetrics metrics(horizontalHeader()->font());
    const int cols = model_->columnCount();
    fitted_widths_.assign(static_cast<std::size_t>(cols), 0);
    for (int col = 0; col < cols; ++col) {
        const auto c = static_cast<std::size_t>(col);
        int width =
            c < base_widths_.size() ? base_widths_[c] : horizontalHeader()->defaultSectionSize();
        const QString header = model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        width = std::max(width, metrics.horizontalAdvance(header) + 14);
        if (model_->rowCount() > 0) {
            // A chooser laid over the cell shows the value beside its arrow: room for both.
            const int chooser = delegate_->ChooserAt(col) ? ChooserFrameWidth() : 0;
            width = std::max(width, std::min(sizeHintForColumn(col) + chooser, kWidestFit));
        }
        fitted_widths_[c] = width;
    }
    const Grid& grid = model_->grid();
    fitted_for_ = {grid.RowCount(),
                   grid.RowCount() > 1 && grid.ColCount() > 1 ? grid.Cell(1, 1) : ""};
    SpreadColumns();
}

int GridView::ChooserFrameWidth() const {
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    const QSize text(0, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this).width();
}

void GridView::SetShrinkToFit() {
    shrink_to_fit_ = true;
    SpreadColumns();
}

void GridView::SpreadColumns() {
    std::vector<int> widths = fitted_widths_;
    int total = 0;
    for (int w : widths)
        total += w;
    int spare = viewport()->width() - total;
    if (shrink_to_fit_ && spare < 0) ShrinkStretchColumns(widths, spare);
    int stretching = 0;
    for (int col : stretch_cols_)
        stretching += col < static_cast<int>(widths.size()) ? 1 : 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        int width = widths[c];
        const bool stretch = std::find(stretch_cols_.begin(), stretch_cols_.end(),
                                       static_cast<int>(c)) != stretch_cols_.end();
        if (stretch && spare > 0 && stretching > 0) {
            const int share = spare / stretching--;
            width += share;
            spare -= share;
        }
        if (columnWidth(static_cast<int>(c)) != width) setColumnWidth(static_cast<int>(c), width);
    }
}

void GridView::ShrinkStretchColumns(std::vector<int>& widths, int& spare) const {
    // Each stretching column gives up to what its header needs; the others stay whole.
    const QFontMetrics metrics(horizontalHeader()->font());
    std::vector<int> floors(widths.size(), 0);
    int give = 0;
    for (int col : stretch_cols_) {
        const auto c = static_cast<std::size_t>(col);
        if (c >= widths.size()) continue;
        const QString header = model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        floors[c] = std::min(widths[c], metrics.horizontalAdvance(header) + 14);
        give += widths[c] - floors[c];
    }
    if (give <= 0) return;
    const int taken = std::min(give, -spare);
    int left = taken;
    for (int col : stretch_cols_) {
        const auto c = static_cast<std::size_t>(col);
        if (c >= widths.size() || left <= 0) continue;
        const int room = widths[c] - floors[c];
        const int share = std::min(left, (room * taken + give - 1) / give);
        widths[c] -= share;
        left -= share;
    }
    spare += taken - left;
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    SpreadColumns();
}

void GridView::updateGeometries() {
    QTableView::updateGeometries();
    // A scroll bar that comes or goes changes the room without resizing the view: the
    // columns are spread again, so the last one is not cut where a bar now stands.
    if (viewport()->width() != spread_for_width_) {
        spread_for_width_ = viewport()->width();
        SpreadColumns();
    }
}

void GridView::Refresh() {
    model_->Sync();
    delegate_->CloseHiddenChooser();
    // A grid filled anew (other rows, another table) gets its columns fitted again.
    const Grid& grid = model_->grid();
    const std::pair<int, std::string> shown{
        grid.RowCount(), grid.RowCount() > 1 && grid.ColCount() > 1 ? grid.Cell(1, 1) : ""};
    if (shown != fitted_for_) FitColumns();
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;
    binder_.Run([&] {
        binder_.wizard().FocusCell(name_, current.column(), GridModel::CoreRow(current.row()));
    });
    if (mouse_pressing_) OpenShownChooser();
}

void GridView::OpenShownChooser() {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || state() == EditingState) return;
    ComboBox* chooser = delegate_->ChooserAt(current.column());
    if (chooser && chooser->Visible && model_->Editable(current.column())) edit(current);
}

void GridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // Cells outside the selectable columns cannot take the focus.
    if (at.isValid() && !model_->Selectable(at.column())) {
        event->accept();
        return;
    }
    mouse_pressing_ = true;
    QTableView::mousePressEvent(event);
    mouse_pressing_ = false;
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    // Step over columns that cannot be selected, in the direction of travel.
    const int step = action == MoveLeft || action == MovePrevious || action == MoveEnd ? -1 : 1;
    while (next.isValid() && !model_->Selectable(next.column())) {
        const int col = next.column() + step;
        if (col < 0 || col >= model_->columnCount()) return currentIndex();
        next = model_->index(next.row(), col);
    }
    return next;
}

void GridView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const QModelIndex current = currentIndex();
    // Space sets or clears a mark ("Use", "Not Null", "Key") as a double click does, so the
    // marks can be kept without the mouse.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        state() != EditingState && current.isValid() && ToggleMark(current)) {
        event->accept();
        return;
    }
    if (state() != EditingState && current.isValid() && text.size() == 1 &&
        text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F) {
        ComboBox* chooser = delegate_->ChooserAt(current.column());
        binder_.Run(
            [&] { binder_.wizard().KeyPress(name_, static_cast<char>(text[0].unicode())); });
        // The core opened the chooser with the typed key as its text; other keys start the
        // cell's own editor, which takes the key too.
        if (chooser && chooser->Visible && chooser->Text == text.toStdString()) {
            edit(current);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool GridView::ToggleMark(const QModelIndex& index) {
    Grid& grid = model_->grid();
    const int row = GridModel::CoreRow(index.row());
    const std::string before = grid.Cell(index.column(), row);
    grid.Col = index.column();
    grid.Row = row;
    binder_.Fire(name_, EventKind::DoubleClick);
    return grid.Cell(index.column(), row) != before;
}

void GridView::OnDoubleClicked(const QModelIndex& index) {
    // A double click that toggled no mark edits the cell, as in any table.
    if (!ToggleMark(index) && model_->Editable(index.column())) edit(index);
}

void GridView::MoveCurrentRow(int step) {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    const int to = current.row() + step;
    if (to < 0 || to >= model_->rowCount()) return;
    binder_.Run([&] {
        binder_.wizard().MoveRow(name_, GridModel::CoreRow(current.row()), GridModel::CoreRow(to));
    });
    setCurrentIndex(model_->index(to, current.column()));
}

void GridView::dropEvent(QDropEvent* event) {
    if (event->source() != this || !model_->grid().RowsMovable) {
        event->ignore();
        return;
    }
    const QModelIndex current = currentIndex();
    QModelIndex target = indexAt(event->position().toPoint());
    const int to = target.isValid() ? target.row() : model_->rowCount() - 1;
    if (current.isValid() && to != current.row()) {
        binder_.Run([&] {
            binder_.wizard().MoveRow(name_, GridModel::CoreRow(current.row()),
                                     GridModel::CoreRow(to));
        });
        setCurrentIndex(model_->index(to, current.column()));
    }
    // The core moved the row; a copy action keeps the view from removing the source row.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace dorvask::gui
