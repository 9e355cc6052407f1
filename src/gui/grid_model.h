#pragma once
// A table model over a core grid, read in place: core row 0 is the horizontal header, core
// rows 1..RowCount-1 are the model's rows. Edits go straight into the grid's cells.

#include <QAbstractTableModel>

#include "controls/controls.h"

namespace dorvask::gui {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    GridModel(Grid& grid, QObject* parent = nullptr);

    Grid& grid() const { return grid_; }
    // Core row of a model row and back.
    static int CoreRow(int row) { return row + 1; }
    static int ModelRow(int core_row) { return core_row - 1; }
    // Whether the cell may be selected or edited, after the grid's rules.
    bool Selectable(int col) const;
    bool Editable(int col) const;
    // The number column at the left is drawn as a fixed column.
    bool Fixed(int col) const { return col == 0 && grid_.FixedColumn; }

    // Brings the views up to the grid: rows added or removed at the end, every shown cell
    // and the header repainted.
    void Sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;

  private:
    int DataRows() const { return grid_.RowCount() > 1 ? grid_.RowCount() - 1 : 0; }

    Grid& grid_;
    int rows_ = 0;
    int cols_ = 0;
};

}  // namespace dorvask::gui
