#pragma once
// What the wizard asks of a person or a window. The Qt window answers with real dialogs;
// tests and the command-line program answer with scripted replies and a log.

#include <string>
#include <vector>

#include "controls/controls.h"

namespace dorvask {

// A statement the destination refused: the name of its script item ("Table CUSTOMER") and
// the server's whole message.
struct RefusedStatement {
    std::string item;
    std::string message;
};

class Host {
  public:
    virtual ~Host() = default;
    // A plain message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // A Yes/No confirmation whose default answer (Enter) is No: for a question whose Yes
    // throws away what the user did.
    virtual bool AskYesNoDefaultNo(const std::string& text) { return AskYesNo(text); }
    // A message that refuses what the user asked (a missing name, a file in the way): a
    // message box with the warning icon.
    virtual void ShowWarning(const std::string& text) { ShowMessage(text); }
    // The statements one run of a script had refused, after the run. A window shows them
    // together; by default each message is shown on its own, as a log keeps them.
    virtual void ShowRefused(const std::vector<RefusedStatement>& refused) {
        for (const RefusedStatement& r : refused)
            ShowMessage(r.message);
    }
    // The application's error box for an error that ended a user action.
    virtual void ShowError(const std::string& text) = 0;
    // A message box with a title and the error icon ("Connect Error").
    virtual void ShowErrorBox(const std::string& title, const std::string& text) = 0;
    // The busy (hourglass) cursor.
    virtual void SetBusy(bool busy) = 0;
    // Lets the window repaint and handle pending input during a long step.
    virtual void ProcessEvents() = 0;
    // Runs the file dialog; on confirmation updates dialog.FileName and returns true.
    virtual bool RunFileDialog(FileDialog& dialog, bool save) = 0;
    // Opens the help file at a context number.
    virtual void ShowHelp(const std::string& help_file, int topic) = 0;
};

}  // namespace dorvask
