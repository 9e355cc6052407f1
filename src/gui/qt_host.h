#pragma once
// The wizard's host in Qt: real message boxes, the wait cursor, file dialogs and the help
// window. During a long step it lets the window repaint from the core.

#include <QPointer>
#include <functional>

#include "controls/host.h"
#include "gui/help_viewer.h"

class QWidget;

namespace dorvask::gui {

class QtHost : public Host {
  public:
    QtHost() = default;
    ~QtHost() override;

    // The window the dialogs belong to, and how it brings itself up to the core.
    void SetWindow(QWidget* window, std::function<void()> refresh);
    // Told after every pass of pending events, so a long step can be watched.
    void SetEventsObserver(std::function<void()> observer) { observer_ = std::move(observer); }
    HelpViewer* helpViewer() const { return help_; }

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    bool AskYesNoDefaultNo(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    // One warning box: the refused items in its text, each item's message under
    // "Show Details...".
    void ShowRefused(const std::vector<RefusedStatement>& refused) override;
    void ShowError(const std::string& text) override;
    void ShowErrorBox(const std::string& title, const std::string& text) override;
    void SetBusy(bool busy) override;
    void ProcessEvents() override;
    bool RunFileDialog(FileDialog& dialog, bool save) override;
    void ShowHelp(const std::string& help_file, int topic) override;

  private:
    QPointer<QWidget> window_;
    std::function<void()> refresh_;
    std::function<void()> observer_;
    QPointer<HelpViewer> help_;
    int busy_ = 0;
};

}  // namespace dorvask::gui
