#pragma once
// The window's controls as plain state. Every control a step reads or writes exists here
// under the window's own name with its caption, hint, enabled and visible state; the Qt
// window shows these objects and writes the user's edits back into them. Texts are UTF-8.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace dorvask {

struct Control {
    std::string Name;
    std::string Caption;
    std::string Hint;
    bool Enabled = true;
    bool Visible = true;
};

using Button = Control;
using Label = Control;
using Picture = Control;  // a hidden picture drawn into grid cells

struct CheckBox : Control {
    bool Checked = false;
};

struct RadioButton : Control {
    bool Checked = false;
    std::string Group;  // buttons of one group exclude one another
};

// An edit box; also the file-name and directory boxes with their browse buttons.
struct Edit : Control {
    std::string Text;
    bool Password = false;   // characters shown as "*"
    bool FileName = false;   // a file-name box with a browse button
    bool Directory = false;  // a directory box with a browse button
    std::string DefaultExt;  // of the file dialog
    std::string Filter;      // of the file dialog: "Title|*.ext|Title|*.*"
};

struct SpinEdit : Control {
    int Min = 0;
    int Max = 100;
    std::string Text;  // as typed
    // The value; a text that is no whole number reads as 1.
    int Value() const;
};

struct ComboBox : Control {
    std::vector<std::string> Items;
    std::string Text;
    int ItemIndex = -1;
    bool Editable = true;
    bool Sorted = false;
};

struct ListBox : Control {
    std::vector<std::string> Items;
    int ItemIndex = -1;
};

struct CheckListItem {
    std::string Text;
    bool Checked = false;
    bool Enabled = true;
};

struct CheckList : Control {
    std::vector<CheckListItem> Items;
    int ItemIndex = -1;
    void Clear() {
        Items.clear();
        ItemIndex = -1;
    }
};

struct Memo : Control {
    std::vector<std::string> Lines;
    // The lines joined by CR LF.
    std::string Text() const;
    void SetText(const std::string& text);
};

struct ProgressBar : Control {
    int Min = 0;
    int Max = 100;
    int Position = 0;
};

// A string grid: text cells, a row count, the first row fixed as the header once there are
// data rows, and a current cell. Cells beyond the row count keep their text but are not
// shown.
class Grid : public Control {
  public:
    Grid() = default;
    Grid(int col_count, int row_count) {
        SetColCount(col_count);
        SetRowCount(row_count);
    }

    int ColCount() const { return col_count_; }
    int RowCount() const { return row_count_; }
    void SetColCount(int n);
    void SetRowCount(int n);
    // The header row is fixed as soon as the grid has more than one row.
    bool HasFixedRow() const { return row_count_ > 1; }

    // Writes the header row (row 0), one text per column from the first.
    void SetHeaders(std::initializer_list<const char*> headers);

    const std::string& Cell(int col, int row) const;
    std::string& Cell(int col, int row);
    void SetCell(int col, int row, const std::string& text) { Cell(col, row) = text; }

    // The current cell.
    int Col = 1;
    int Row = 1;
    bool EditableCells = false;
    bool ColumnsResizable = false;
    bool RowsMovable = false;
    bool FixedColumn = true;
    // Columns whose cells may be selected; empty: all.
    std::vector<int> SelectableCols;
    // Columns that show what nothing reads back: selectable, never typed into.
    std::vector<int> ReadOnlyCols;

  private:
    int col_count_ = 0;
    int row_count_ = 0;
    std::vector<std::vector<std::string>> cells_;  // [row][col]
};

// Builders the pages make their controls with.
inline Control MakeButton(std::string name, std::string caption, std::string hint = {},
                          bool enabled = true, bool visible = true) {
    return {std::move(name), std::move(caption), std::move(hint), enabled, visible};
}
inline Label MakeLabel(std::string name, std::string caption) {
    return MakeButton(std::move(name), std::move(caption));
}
inline CheckBox MakeCheckBox(std::string name, std::string caption, bool checked,
                             bool enabled = true) {
    CheckBox c;
    c.Name = std::move(name);
    c.Caption = std::move(caption);
    c.Checked = checked;
    c.Enabled = enabled;
    return c;
}
inline RadioButton MakeRadio(std::string name, std::string caption, std::string group, bool checked,
                             bool enabled = true) {
    RadioButton r;
    r.Name = std::move(name);
    r.Caption = std::move(caption);
    r.Group = std::move(group);
    r.Checked = checked;
    r.Enabled = enabled;
    return r;
}
// A hidden picture, drawn into grid cells.
inline Picture MakePicture(std::string name) {
    return MakeButton(std::move(name), {}, {}, true, false);
}
// A control of any kind with only its name set.
template <typename T>
T Named(std::string name) {
    T control;
    control.Name = std::move(name);
    return control;
}

// The pictures drawn into grid cells.
enum class CellPicture { None, Checked, Key, Enabled, Warning };

// The window's one file dialog.
struct FileDialog {
    std::string FileName;
    std::string Filter;
    std::string DefaultExt;
};

}  // namespace dorvask
