#pragma once
// A core grid shown in a table view: the current cell, double clicks, typed keys, scrolling
// and row moves go to the wizard; the choosers open over their columns.

#include <QTableView>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gui/cell_delegate.h"
#include "gui/grid_model.h"

namespace dorvask::gui {

class Binder;

class GridView : public QTableView {
    Q_OBJECT
  public:
    GridView(Binder& binder, const std::string& name, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    GridModel& model() const { return *model_; }
    CellDelegate& delegate() const { return *delegate_; }
    // Lays a chooser over the cells of a column.
    void AddChooser(int col, ComboBox& chooser, CellDelegate::Typing typing);
    // Widths of the first columns, each widened to show its header in full; each column is
    // widened again to its content when the grid is filled.
    void SetColumnWidths(std::initializer_list<int> widths);
    // The text columns that share the room left when the view is wider than its columns.
    void SetStretchColumns(std::initializer_list<int> cols);
    // When the columns are wider than the view, the stretching ones give up room first, so
    // the narrow ones after them are seen whole without scrolling.
    void SetShrinkToFit();
    // Moves the current row up (-1) or down (+1) in a grid whose rows can be moved.
    void MoveCurrentRow(int step);
    // Brings the view up to the core grid.
    void Refresh();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

  private:
    // The width a chooser over a cell needs beside its text: frame and arrow.
    int ChooserFrameWidth() const;
    void OnDoubleClicked(const QModelIndex& index);
    // Runs the grid's double-click handler on the cell; true when it toggled the cell's mark.
    bool ToggleMark(const QModelIndex& index);
    // Opens the chooser of the current cell when the core has shown it there.
    void OpenShownChooser();

    // Each column as wide as its header and its widest shown cell, within limits.
    void FitColumns();
    // The fitted widths, with the spare width of the view given to the stretch columns.
    void SpreadColumns();
    // Narrows the stretching columns, down to their headers, by as much of -spare as they
    // can give; spare grows by what they gave.
    void ShrinkStretchColumns(std::vector<int>& widths, int& spare) const;

    Binder& binder_;
    std::string name_;
    std::vector<int> base_widths_;
    std::vector<int> fitted_widths_;
    std::vector<int> stretch_cols_;
    bool shrink_to_fit_ = false;
    // What the grid showed when the columns were last fitted: its rows and first cell.
    std::pair<int, std::string> fitted_for_{-1, {}};
    GridModel* model_;
    CellDelegate* delegate_;
    bool mouse_pressing_ = false;
    int spread_for_width_ = -1;  // the viewport width the columns were last spread over
};

}  // namespace dorvask::gui
