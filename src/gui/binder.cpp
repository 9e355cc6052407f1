/*
 * Turns named controls of the wizard into Qt widgets and moves state both ways between them. A
 * user's edit reaches a slot that stores the value in the control, calls the core and then runs
 * Refresh. Refresh replays the closures that Bind collected, in the order the widgets were made,
 * so a handler that changes other controls shows up in their widgets too. Those closures hold
 * plain pointers to widget and control, so both must live as long as refreshes can run. Refresh
 * code blocks signals or compares first, so that its own updates don't come back as user edits.
 */
#include "gui/binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "gui/grid_view.h"
#include "gui/qt_text.h"

namespace dorvask::gui {

namespace {

// Forwards a widget's double clicks to a callback.
class DoubleClickFilter : public QObject {
  public:
    // The parent owns the filter, so it goes away together with the widget it is installed on.
    DoubleClickFilter(QObject* parent, std::function<void()> on_double_click)
        : QObject(parent), on_double_click_(std::move(on_double_click)) {}
    // The callback runs before the widget sees the event. The base class returns false, so the
    // double click still reaches the widget and does its usual work there.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) on_double_click_();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> on_double_click_;
};

template <typename Items, typename TextOf>
bool SameItems(const Items& items, int count, TextOf text_of) {
    // The count is compared first, which also keeps the index into items within range in the loop
    // below.
    if (static_cast<int>(items.size()) != count) return false;
    for (int i = 0; i < count; ++i) {
        if (text_of(i) != Q(items[static_cast<std::size_t>(i)])) return false;
    }
    return true;
}

// These two overloads let SyncListItems serve plain string items and check list items alike.
QString ItemText(const std::string& s) {
    return Q(s);
}
QString ItemText(const CheckListItem& item) {
    return Q(item.Text);
}

// Refills a list widget when its items differ from the control's.
template <typename Items>
void SyncListItems(QListWidget* list, const Items& items) {
    // Only the texts are compared. Check marks and enabled flags don't count as a difference, so a
    // caller that has them must set them itself afterwards.
    bool same = static_cast<int>(items.size()) == list->count();
    for (int i = 0; same && i < list->count(); ++i)
        same = list->item(i)->text() == ItemText(items[static_cast<std::size_t>(i)]);
    if (same) return;
    // Clearing drops the current row and raises signals, so callers block the list's signals first
    // and set the current row again afterwards.
    list->clear();
    for (const auto& item : items)
        list->addItem(ItemText(item));
}

}  // namespace

Binder::Binder(Wizard& wizard, QObject* parent) : QObject(parent), wizard_(wizard) {}

void Binder::Fire(const std::string& name, EventKind kind) {
    wizard_.Fire(name, kind);
    Refresh();
}

void Binder::Run(const std::function<void()>& call) {
    call();
    Refresh();
}

void Binder::Refresh() {
    // A widget's signal raised while it is brought up to date asks again: once is enough,
    // as long as the pass is repeated when the core changed meanwhile.
    if (refreshing_) {
        // The nested call returns at once and leaves the work to the pass already running, which
        // sees the flag at the end of its loop.
        refresh_again_ = true;
        return;
    }
    refreshing_ = true;
    do {
        // Cleared before the pass, not after it, so a request raised during the pass survives and
        // causes another one. The loop ends only after a pass without requests, so a refresher
        // that asks again each time would never let it finish.
        refresh_again_ = false;
        // A refresher must not make new bound widgets: Bind appends to this vector and could
        // invalidate the running loop.
        for (const auto& refresh : refreshers_)
            refresh();
        if (window_refresh_) window_refresh_();
    } while (refresh_again_);
    refreshing_ = false;
}

void Binder::Bind(QWidget* widget, const Control& control, std::function<void()> refresh) {
    const Control* c = &control;
    refreshers_.push_back([widget, c, refresh = std::move(refresh)] {
        // WA_ForceDisabled tells whether this widget itself was disabled. isEnabled() would also
        // be false under a disabled parent and give a false difference. The two flags are
        // opposites, so equal values mean the widget is out of step.
        if (widget->testAttribute(Qt::WA_ForceDisabled) == c->Enabled)
            widget->setEnabled(c->Enabled);
        // isHidden() is likewise the widget's own state, whereas isVisible() is false on any page
        // not showing. A widget that still has no parent when this runs would open as a window of
        // its own, so lay it out before the first Refresh.
        if (widget->isHidden() == c->Visible) widget->setVisible(c->Visible);
        const QString hint = Q(c->Hint);
        if (widget->toolTip() != hint) widget->setToolTip(hint);
        if (refresh) refresh();
    });
}

QPushButton* Binder::Button(const std::string& name) {
    Control& c = wizard_.Get<Control>(name);
    auto* button = new QPushButton(Q(c.Caption));
    button->setObjectName(Q(name));
    // In a dialog, Qt would otherwise let the Enter key press this button.
    button->setAutoDefault(false);
    // The name is captured by value, since the reference passed in may not outlive this call.
    connect(button, &QPushButton::clicked, this, [this, name] { Fire(name); });
    Bind(button, c, [button, &c] {
        if (button->text() != Q(c.Caption)) button->setText(Q(c.Caption));
    });
    return button;
}

QLabel* Binder::Label(const std::string& name) {
    return Label(wizard_.Get<Control>(name));
}

QLabel* Binder::Label(Control& control) {
    Control& c = control;
    auto* label = new QLabel(Q(c.Caption));
    label->setObjectName(Q(c.Name));
    Bind(label, c, [label, &c] {
        if (label->text() != Q(c.Caption)) label->setText(Q(c.Caption));
    });
    return label;
}

QCheckBox* Binder::CheckBox(const std::string& name) {
    dorvask::CheckBox& c = wizard_.Get<dorvask::CheckBox>(name);
    auto* box = new QCheckBox(Q(c.Caption));
    box->setObjectName(Q(name));
    // clicked is raised by the user's action and not by setChecked. The value is stored before
    // Fire so that the handler reads the new state.
    connect(box, &QCheckBox::clicked, this, [this, name, &c](bool checked) {
        c.Checked = checked;
        Fire(name);
    });
    Bind(box, c, [box, &c] {
        QSignalBlocker block(box);
        box->setChecked(c.Checked);
        if (box->text() != Q(c.Caption)) box->setText(Q(c.Caption));
    });
    return box;
}

QRadioButton* Binder::Radio(const std::string& name) {
    RadioButton& c = wizard_.Get<RadioButton>(name);
    auto* radio = new QRadioButton(Q(c.Caption));
    radio->setObjectName(Q(name));
    // The core keeps its groups exclusive; Qt's own grouping would follow the layout instead.
    radio->setAutoExclusive(false);
    // Without Qt's grouping, a click on a radio button that is already on switches it off. The
    // Refresh in Run puts back the mark the core holds.
    connect(radio, &QRadioButton::clicked, this,
            [this, name] { Run([this, &name] { wizard_.Choose(name); }); });
    Bind(radio, c, [radio, &c] {
        QSignalBlocker block(radio);
        radio->setChecked(c.Checked);
    });
    return radio;
}

QWidget* Binder::Edit(const std::string& name) {
    dorvask::Edit& c = wizard_.Get<dorvask::Edit>(name);
    auto* line = new QLineEdit(Q(c.Text));
    line->setObjectName(Q(name));
    if (c.Password) {
        line->setEchoMode(QLineEdit::Password);
        line->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    // textEdited is raised by typing but not by setText, so texts set by the program don't run the
    // handler.
    connect(line, &QLineEdit::textEdited, this, [this, name, &c](const QString& text) {
        c.Text = Std(text);
        Fire(name, EventKind::Change);
    });
    line->installEventFilter(
        new DoubleClickFilter(line, [this, name] { Fire(name, EventKind::DoubleClick); }));
    // The widget that is returned and bound: the line edit alone, or the row around it, so that
    // hiding or disabling the control takes the browse button along.
    QWidget* shown = line;
    if (c.FileName || c.Directory) {
        shown = new QWidget;
        shown->setObjectName(Q(name + "Row"));
        auto* row = new QHBoxLayout(shown);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto* browse = new QToolButton;
        browse->setObjectName(Q(name + "Browse"));
        browse->setText(QStringLiteral("..."));
        browse->setToolTip(c.Directory ? tr("Choose a directory") : tr("Choose a file"));
        row->addWidget(line, 1);
        row->addWidget(browse);
        connect(browse, &QToolButton::clicked, this, [this, &c, line] { Browse(c, line); });
    }
    Bind(shown, c, [line, &c] {
        const QString text = Q(c.Text);
        // Setting the text moves the cursor to the end, so an equal text is left alone; otherwise
        // typing in the middle of a line would lose its place.
        if (line->text() != text) {
            QSignalBlocker block(line);
            line->setText(text);
        }
    });
    return shown;
}

void Binder::Browse(dorvask::Edit& edit, QLineEdit* line) {
    QString chosen;
    if (edit.Directory) {
        chosen =
            QFileDialog::getExistingDirectory(line->window(), tr("Source directory"), Q(edit.Text));
    } else {
        QFileDialog dialog(line->window(), QString(), Q(edit.Text), QtFilter(edit.Filter));
        // Lets the user name a file that does not exist yet.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(Q(edit.DefaultExt));
        if (!edit.Text.empty()) dialog.selectFile(Q(edit.Text));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    // A cancelled dialog leaves the control as it was and runs no handler.
    if (chosen.isEmpty()) return;
    // The line edit isn't written here; the Refresh inside Fire copies the new text into it.
    edit.Text = Std(chosen);
    Fire(edit.Name, EventKind::Change);
}

QComboBox* Binder::Combo(const std::string& name, int editable) {
    ComboBox& c = wizard_.Get<ComboBox>(name);
    auto* combo = new QComboBox;
    combo->setObjectName(Q(name));
    // A negative value takes the control's own flag, 0 forces a plain list and any other value
    // forces an editable box.
    combo->setEditable(editable < 0 ? c.Editable : editable != 0);
    // Otherwise Enter would add the typed text to the widget's list, which would then differ from
    // the control's items.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(16);
    if (combo->isEditable()) {
        connect(combo, &QComboBox::editTextChanged, this,
                [this, name, &c, combo](const QString& t) {
                    c.Text = Std(t);
                    // With items "A" and "B", typing "B" gives index 1 and typing "C" gives -1,
                    // while Text keeps what was typed in both cases.
                    c.ItemIndex = combo->findText(t, Qt::MatchExactly);
                    Fire(name, EventKind::Change);
                });
    } else {
        // When nothing is selected, i is -1 and the text becomes empty.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, name, &c, combo](int i) {
            c.ItemIndex = i;
            c.Text = Std(combo->itemText(i));
            Fire(name, EventKind::Change);
        });
    }
    Bind(combo, c, [combo, &c] {
        QSignalBlocker block(combo);
        // Items come before the selection, because clearing and refilling disturbs the current
        // entry, which the steps below then restore.
        if (!SameItems(c.Items, combo->count(), [combo](int i) { return combo->itemText(i); })) {
            combo->clear();
            for (const std::string& item : c.Items)
                combo->addItem(Q(item));
        }
        // An editable box follows Text and leaves ItemIndex unused here; a plain list follows
        // ItemIndex, where -1 shows no choice.
        if (combo->isEditable()) {
            if (combo->currentText() != Q(c.Text)) combo->setEditText(Q(c.Text));
        } else if (combo->currentIndex() != c.ItemIndex) {
            combo->setCurrentIndex(c.ItemIndex);
        }
    });
    return combo;
}

QSpinBox* Binder::Spin(const std::string& name) {
    SpinEdit& c = wizard_.Get<SpinEdit>(name);
    auto* spin = new QSpinBox;
    spin->setObjectName(Q(name));
    // Set before the signal is connected, so raising the initial 0 to a higher minimum doesn't
    // count as an edit.
    spin->setRange(c.Min, c.Max);
    connect(spin, &QSpinBox::valueChanged, this, [this, name, &c](int value) {
        c.Text = std::to_string(value);
        Fire(name, EventKind::Change);
    });
    Bind(spin, c, [spin, &c] {
        // A narrower range can change the value by itself; unblocked, that would be stored in the
        // control as if the user had entered it.
        QSignalBlocker block(spin);
        // The range goes first because setValue clamps: moving from 0-10 to 0-50 with a value of
        // 30 would otherwise stop at 10.
        spin->setRange(c.Min, c.Max);
        if (spin->value() != c.Value()) spin->setValue(c.Value());
    });
    return spin;
}

QListWidget* Binder::List(const std::string& name) {
    ListBox& c = wizard_.Get<ListBox>(name);
    auto* list = new QListWidget;
    list->setObjectName(Q(name));
    connect(list, &QListWidget::currentRowChanged, this, [this, name, &c](int row) {
        c.ItemIndex = row;
        Fire(name);
    });
    Bind(list, c, [list, &c] {
        QSignalBlocker block(list);
        // The rows must exist before the current one can be set.
        SyncListItems(list, c.Items);
        if (list->currentRow() != c.ItemIndex) list->setCurrentRow(c.ItemIndex);
    });
    return list;
}

QListWidget* Binder::CheckList(const std::string& name) {
    dorvask::CheckList& c = wizard_.Get<dorvask::CheckList>(name);
    auto* list = new QListWidget;
    list->setObjectName(Q(name));
    connect(list, &QListWidget::currentRowChanged, this, [this, name, &c](int row) {
        c.ItemIndex = row;
        Fire(name);
    });
    // A click on the row that is already current raises no currentRowChanged, so this slot covers
    // it. A click that moves to another row runs the handler twice, once from each connection.
    connect(list, &QListWidget::itemClicked, this, [this, name, &c, list](QListWidgetItem* item) {
        c.ItemIndex = list->row(item);
        Fire(name);
    });
    connect(list, &QListWidget::itemChanged, this, [this, &c, list](QListWidgetItem* item) {
        const int row = list->row(item);
        // The row is checked against the control's own items before it is used as an index into
        // them.
        if (row < 0 || row >= static_cast<int>(c.Items.size())) return;
        c.Items[static_cast<std::size_t>(row)].Checked = item->checkState() == Qt::Checked;
        // This slot runs no handler; it only lets the other widgets follow the new mark.
        Refresh();
    });
    Bind(list, c, [list, &c] {
        // Setting flags and check states raises itemChanged, which would write back into Items
        // during the update.
        QSignalBlocker block(list);
        SyncListItems(list, c.Items);
        // After SyncListItems both sides have the same length, so each row has its item in the
        // control.
        for (int i = 0; i < list->count(); ++i) {
            const CheckListItem& it = c.Items[static_cast<std::size_t>(i)];
            QListWidgetItem* item = list->item(i);
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
            // Without this flag the row is greyed and can be neither selected nor ticked.
            if (it.Enabled) flags |= Qt::ItemIsEnabled;
            if (item->flags() != flags) item->setFlags(flags);
            const Qt::CheckState state = it.Checked ? Qt::Checked : Qt::Unchecked;
            if (item->checkState() != state) item->setCheckState(state);
        }
        if (list->currentRow() != c.ItemIndex) list->setCurrentRow(c.ItemIndex);
    });
    return list;
}

QPlainTextEdit* Binder::Memo(const std::string& name, bool fixed_font, bool follow_end) {
    dorvask::Memo& c = wizard_.Get<dorvask::Memo>(name);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(Q(name));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab goes on to the next control, as everywhere else in the window; a memo has no use
    // for tab characters.
    memo->setTabChangesFocus(true);
    if (fixed_font) memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The lines last shown, so a refresh touches the text only when the core changed it.
    auto shown = std::make_shared<std::vector<std::string>>();
    // The slot and the refresher share the copy of the shown lines. Updating it here makes the
    // following Refresh find no difference, so the user's cursor stays put.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, &c, memo, shown] {
        c.SetText(Std(memo->toPlainText()));
        *shown = c.Lines;
        Refresh();
    });
    Bind(memo, c, [memo, &c, shown, follow_end] {
        if (c.Lines == *shown) return;
        // Without the block, the first appended line would raise textChanged and overwrite c.Lines
        // with partial text while the loop still reads it.
        QSignalBlocker block(memo);
        // True when the old lines are an unchanged beginning of the new ones. With a, b shown, the
        // lines a, b, c append just c, while a, x, c replace the whole text. The size test comes
        // first, so std::equal can't run past the new lines.
        const bool appended = shown->size() < c.Lines.size() && !shown->empty() &&
                              std::equal(shown->begin(), shown->end(), c.Lines.begin());
        if (appended) {
            for (std::size_t i = shown->size(); i < c.Lines.size(); ++i)
                memo->appendPlainText(Q(c.Lines[i]));
        } else {
            QStringList lines;
            for (const std::string& line : c.Lines)
                lines << Q(line);
            memo->setPlainText(lines.join(QLatin1Char('\n')));
        }
        *shown = c.Lines;
        if (follow_end) {
            memo->moveCursor(QTextCursor::End);
            // The scroll ranges follow the new text only once the layout has run (a long
            // line brings the horizontal bar, which covers the last line): scroll then.
            auto show_end = [memo] {
                memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
                // The lines' beginnings (a table's name) stay in view, not a long line's end.
                memo->horizontalScrollBar()->setValue(0);
            };
            show_end();
            // The memo is the timer's context, so the call is dropped if the memo is destroyed
            // first.
            QTimer::singleShot(0, memo, show_end);
        }
    });
    return memo;
}

QProgressBar* Binder::Progress(const std::string& name) {
    ProgressBar& c = wizard_.Get<ProgressBar>(name);
    auto* bar = new QProgressBar;
    bar->setObjectName(Q(name));
    Bind(bar, c, [bar, &c] {
        // The range goes first because setValue ignores a position outside it: going from 0-100 to
        // 0-500, a position of 300 would otherwise be lost.
        if (bar->minimum() != c.Min || bar->maximum() != c.Max) bar->setRange(c.Min, c.Max);
        if (bar->value() != c.Position) bar->setValue(c.Position);
    });
    return bar;
}

GridView* Binder::Grid(const std::string& name) {
    // The view receives the binder itself, so no edit signals are connected here; the refresher
    // just hands over to the view's own Refresh.
    auto* view = new GridView(*this, name);
    Bind(view, wizard_.Get<dorvask::Grid>(name), [view] { view->Refresh(); });
    return view;
}

}  // namespace dorvask::gui
