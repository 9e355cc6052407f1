#pragma once
// Makes the widgets of the core's controls and keeps them bound: each widget takes the
// control's name as its object name, writes the user's edits into the control at once and
// runs the control's handler; Refresh brings every widget up to its control.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "shell/wizard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace dorvask::gui {

class GridView;

class Binder : public QObject {
    Q_OBJECT
  public:
    explicit Binder(Wizard& wizard, QObject* parent = nullptr);

    Wizard& wizard() const { return wizard_; }

    // Runs a control's handler, then refreshes the window.
    void Fire(const std::string& name, EventKind kind = EventKind::Click);
    // Runs any other call into the core, then refreshes the window.
    void Run(const std::function<void()>& call);
    // Every widget from its control; then the window's own part (page, title).
    void Refresh();
    void SetWindowRefresh(std::function<void()> refresh) { window_refresh_ = std::move(refresh); }

    QPushButton* Button(const std::string& name);
    QLabel* Label(const std::string& name);
    // For a label whose name another page's label shares.
    QLabel* Label(Control& control);
    QCheckBox* CheckBox(const std::string& name);
    QRadioButton* Radio(const std::string& name);
    // A line edit; a file-name or directory box comes inside a row with its browse button,
    // and that row is returned (the line edit keeps the control's name).
    QWidget* Edit(const std::string& name);
    // A combo box; `editable` decides against the control's flag where the view knows
    // better (a list to pick from).
    QComboBox* Combo(const std::string& name, int editable = -1);
    QSpinBox* Spin(const std::string& name);
    QListWidget* List(const std::string& name);
    QListWidget* CheckList(const std::string& name);
    // A memo; one that follows its end shows the last lines after each change (a report).
    QPlainTextEdit* Memo(const std::string& name, bool fixed_font = false, bool follow_end = false);
    QProgressBar* Progress(const std::string& name);
    GridView* Grid(const std::string& name);

  private:
    // Enabled, visible and hint of any control, then the kind's own refresh.
    void Bind(QWidget* widget, const Control& control, std::function<void()> refresh = {});
    void Browse(dorvask::Edit& edit, QLineEdit* line);

    Wizard& wizard_;
    std::vector<std::function<void()>> refreshers_;
    std::function<void()> window_refresh_;
    bool refreshing_ = false;
    bool refresh_again_ = false;
};

}  // namespace dorvask::gui
