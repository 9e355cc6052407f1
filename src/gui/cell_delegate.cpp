#include "gui/cell_delegate.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

#include "gui/grid_model.h"
#include "gui/pictures.h"
#include "gui/qt_text.h"

namespace dorvask::gui {

CellDelegate::CellDelegate(const Wizard& wizard, std::string grid, FireFn fire, QObject* parent)
    : QStyledItemDelegate(parent),
      wizard_(wizard),
      grid_(std::move(grid)),
      fire_(std::move(fire)) {}

void CellDelegate::AddChooser(int col, ComboBox& chooser, bool editable) {
    choosers_[col] = {&chooser, editable};
}

ComboBox* CellDelegate::ChooserAt(int col) const {
    auto it = choosers_.find(col);
    return it == choosers_.end() ? nullptr : it->second.control;
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const CellPicture picture =
        wizard_.PictureAt(grid_, index.column(), GridModel::CoreRow(index.row()));
    if (picture == CellPicture::None) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A mark cell holds only "+": the picture says it better. Other text moves aside.
    if (opt.text.trimmed() == QLatin1String("+")) {
        opt.text.clear();
    } else {
        opt.rect.setLeft(opt.rect.left() + kPictureSize + 2);
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!opt.text.isEmpty()) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    } else {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    }
    DrawCellPicture(*painter, option.rect, picture);
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    auto it = choosers_.find(index.column());
    if (it == choosers_.end()) return QStyledItemDelegate::createEditor(parent, option, index);
    ComboBox* chooser = it->second.control;
    auto* combo = new QComboBox(parent);
    combo->setObjectName(Q(chooser->Name));
    combo->setEditable(it->second.editable);
    combo->setMaxVisibleItems(16);
    const std::string name = chooser->Name;
    if (it->second.editable) {
        // Every change of the typed text goes into the cell, as the core's handler says.
        connect(combo, &QComboBox::currentTextChanged, combo,
                [this, chooser, name](const QString& t) {
                    chooser->Text = Std(t);
                    fire_(name, EventKind::Change);
                });
    } else {
        connect(combo, &QComboBox::activated, combo, [this, chooser, name, combo](int i) {
            chooser->Text = Std(combo->itemText(i));
            chooser->ItemIndex = i;
            fire_(name, EventKind::Change);
            auto* self = const_cast<CellDelegate*>(this);
            emit self->closeEditor(combo, QAbstractItemDelegate::SubmitModelCache);
        });
    }
    open_editor_ = combo;
    open_chooser_ = chooser;
    return combo;
}

void CellDelegate::CloseHiddenChooser() {
    if (!open_editor_ || !open_chooser_ || open_chooser_->Visible) return;
    QPointer<QWidget> editor = open_editor_;
    QMetaObject::invokeMethod(
        this,
        [this, editor] {
            if (editor && editor == open_editor_) emit closeEditor(editor, SubmitModelCache);
        },
        Qt::QueuedConnection);
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    ComboBox* chooser = ChooserAt(index.column());
    if (!combo || !chooser) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& item : chooser->Items)
        combo->addItem(Q(item));
    const QString text = Q(chooser->Text);
    if (combo->isEditable()) {
        combo->setEditText(text);
    } else {
        combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
    }
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    // A chooser's own handler has written the cell already.
    if (ChooserAt(index.column()) && qobject_cast<QComboBox*>(editor)) return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

void CellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (ComboBox* chooser = ChooserAt(index.column());
        chooser && qobject_cast<QComboBox*>(editor)) {
        QObject::disconnect(editor, nullptr, editor, nullptr);
        if (editor == open_editor_) {
            open_editor_ = nullptr;
            open_chooser_ = nullptr;
        }
        fire_(chooser->Name, EventKind::Exit);
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

}  // namespace dorvask::gui
