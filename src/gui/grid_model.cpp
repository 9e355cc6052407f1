/*
 * Serves a core grid to Qt's views, reading and writing the cells in place and keeping only the
 * row and column counts the views were last told. Sync compares those counts with the grid and
 * announces the difference, so it has to run after the grid changes elsewhere. The selection and
 * editing rules are read from the grid at each call.
 */
#include "gui/grid_model.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

#include "gui/qt_text.h"

namespace dorvask::gui {

GridModel::GridModel(Grid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), rows_(DataRows()), cols_(grid.ColCount()) {}

bool GridModel::Selectable(int col) const {
    if (Fixed(col)) return false;
    const auto& cols = grid_.SelectableCols;
    // An empty list leaves every column but the fixed one selectable.
    return cols.empty() || std::find(cols.begin(), cols.end(), col) != cols.end();
}

bool GridModel::Editable(int col) const {
    const auto& read_only = grid_.ReadOnlyCols;
    return grid_.EditableCells && Selectable(col) &&
           std::find(read_only.begin(), read_only.end(), col) == read_only.end();
}

// The counts change only between the begin and end calls, because views ask rowCount and
// columnCount around them. A changed column count resets the model, which also drops the views'
// selection and current cell.
void GridModel::Sync() {
    if (grid_.ColCount() != cols_) {
        beginResetModel();
        rows_ = DataRows();
        cols_ = grid_.ColCount();
        endResetModel();
        return;
    }
    const int rows = DataRows();
    if (rows > rows_) {
        // With 3 rows known and 5 now in the grid, rows 3 to 4 are announced as new.
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // A row inserted or removed in the middle is announced at the end, so all cells are repainted
    // to show the shifted contents.
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return Q(grid_.Cell(index.column(), CoreRow(index.row())));
        case Qt::ToolTipRole: {
            // A text cut to its column's width is read whole here.
            const QString text = Q(grid_.Cell(index.column(), CoreRow(index.row())));
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case Qt::BackgroundRole:
            if (Fixed(index.column())) return QApplication::palette().button();
            return {};
        case Qt::TextAlignmentRole:
            if (Fixed(index.column())) return QVariant(Qt::AlignCenter);
            return {};
        default:
            return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !Editable(index.column())) return false;
    grid_.SetCell(index.column(), CoreRow(index.row()), Std(value.toString()));
    emit dataChanged(index, index);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) return Q(grid_.Cell(section, 0));
    // Model row 0 is numbered 1, the same as its core row.
    return section + 1;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the empty area outside the cells, where a row may be dropped
    // too.
    if (!index.isValid()) return grid_.RowsMovable ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (Selectable(index.column())) f |= Qt::ItemIsSelectable;
    if (Editable(index.column())) f |= Qt::ItemIsEditable;
    if (grid_.RowsMovable) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return f;
}

Qt::DropActions GridModel::supportedDropActions() const {
    // Copy is offered beside move because GridView::dropEvent finishes its drops as copies.
    return grid_.RowsMovable ? Qt::MoveAction | Qt::CopyAction : Qt::IgnoreAction;
}

}  // namespace dorvask::gui
