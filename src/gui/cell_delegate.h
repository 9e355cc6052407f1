#pragma once
// Draws a grid's cells with their pictures and lays the core's choosers (the domain and
// type combo boxes) over the cell being edited.

#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <string>

#include "shell/wizard.h"

namespace dorvask::gui {

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using FireFn = std::function<void(const std::string& control, EventKind kind)>;

    CellDelegate(const Wizard& wizard, std::string grid, FireFn fire, QObject* parent = nullptr);

    // How a chooser takes its text.
    enum class Typing {
        None,      // a list to pick from
        Live,      // typed text goes to the core at every key
        OnCommit,  // typed text goes to the core when the cell is left or Return is pressed
    };
    // The chooser laid over cells of a column.
    void AddChooser(int col, ComboBox& chooser, Typing typing);
    ComboBox* ChooserAt(int col) const;
    // Closes an open chooser whose core control was hidden by a handler (a choice made, the
    // grid scrolled). The close waits for the event loop: it may be asked from the editor's
    // own signal.
    void CloseHiddenChooser();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

  private:
    struct Chooser {
        ComboBox* control;
        Typing typing;
    };
    // Hands the chooser's text to the core's handler.
    void Choose(ComboBox* chooser, const QString& text) const;

    const Wizard& wizard_;
    std::string grid_;
    FireFn fire_;
    std::map<int, Chooser> choosers_;
    mutable QPointer<QWidget> open_editor_;
    mutable ComboBox* open_chooser_ = nullptr;
};

}  // namespace dorvask::gui
