#include "gui/cell_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "gui/grid_model.h"
#include "gui/pictures.h"
#include "gui/qt_text.h"

namespace dorvask::gui {

CellDelegate::CellDelegate(const Wizard& wizard, std::string grid, FireFn fire, QObject* parent)
    : QStyledItemDelegate(parent),
      wizard_(wizard),
      grid_(std::move(grid)),
      fire_(std::move(fire)) {}

void CellDelegate::AddChooser(int col, ComboBox& chooser, Typing typing) {
    choosers_[col] = {&chooser, typing};
}

void CellDelegate::Choose(ComboBox* chooser, const QString& text) const {
    chooser->Text = Std(text);
    const auto& items = chooser->Items;
    const auto found = std::find(items.begin(), items.end(), chooser->Text);
    chooser->ItemIndex = found == items.end() ? -1 : static_cast<int>(found - items.begin());
    fire_(chooser->Name, EventKind::Change);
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
    const Typing typing = it->second.typing;
    auto* combo = new QComboBox(parent);
    combo->setObjectName(Q(chooser->Name));
    combo->setEditable(typing != Typing::None);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(16);
    for (const std::string& item : chooser->Items)
        combo->addItem(Q(item));
    // A cell value that is not in the list (a source type name) still shows while the
    // chooser is open, as its first entry.
    const QString value = index.data(Qt::EditRole).toString();
    if (typing == Typing::None && !value.isEmpty() && combo->findText(value) < 0)
        combo->insertItem(0, value);
    // The chooser keeps to its cell, so it never covers the cells beside it; its list is
    // never narrower than its longest entry, so every name is read whole there.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->view()->setMinimumWidth(combo->sizeHint().width());
    if (typing == Typing::Live) {
        // Every change of the typed text goes into the cell, as the core's handler says.
        connect(combo, &QComboBox::currentTextChanged, combo,
                [this, chooser](const QString& t) { Choose(chooser, t); });
    } else {
        connect(combo, &QComboBox::activated, combo, [this, chooser, combo](int i) {
            Choose(chooser, combo->itemText(i));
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
    // Once, when it opens: later refreshes of the grid must not undo what is being typed.
    if (combo->property("dorvaskFilled").toBool()) return;
    combo->setProperty("dorvaskFilled", true);
    QSignalBlocker block(combo);
    const QString text = Q(chooser->Text);
    if (combo->isEditable()) {
        combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
        combo->setEditText(text);
        // A name typed for the commit replaces the value; live typing goes on after it.
        if (choosers_.at(index.column()).typing == Typing::OnCommit) {
            combo->lineEdit()->selectAll();
        } else {
            combo->lineEdit()->setCursorPosition(static_cast<int>(text.size()));
        }
    } else {
        combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
    }
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    auto it = choosers_.find(index.column());
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (it == choosers_.end() || !combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // A chooser's own handler writes the cell: a list choice and live typing did already;
    // text typed for the commit goes now, when it differs from the cell.
    if (it->second.typing == Typing::OnCommit && combo->currentText() != index.data().toString())
        Choose(it->second.control, combo->currentText());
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
