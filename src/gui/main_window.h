#pragma once
// The wizard's window: a notebook of six pages above the bottom panel with Back, Next,
// Close and Help. A thin view over the core: every widget shows a core control.

#include <QMainWindow>

#include "shell/wizard.h"

class QLabel;
class QStackedWidget;

namespace dorvask::gui {

class Binder;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int kStartWidth = 578;
    static constexpr int kStartHeight = 430;

    explicit MainWindow(Wizard& wizard, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Every widget from its control, the current page and its title.
    void Refresh();
    Binder& binder() const { return *binder_; }
    QStackedWidget* notebook() const { return notebook_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void RefreshPage();

    Wizard& wizard_;
    Binder* binder_;
    QStackedWidget* notebook_;
    QLabel* title_;
    int shown_page_ = -1;
};

}  // namespace dorvask::gui
