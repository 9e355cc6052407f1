#pragma once
// The host of a headless migration: every question gets the answer that continues the
// migration and every message goes to the log (standard error).

#include <iosfwd>
#include <string>
#include <vector>

#include "controls/host.h"

namespace dorvask::cli {

class CliHost : public Host {
  public:
    explicit CliHost(std::ostream& log) : log_(log) {}

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowErrorBox(const std::string& title, const std::string& text) override;
    void SetBusy(bool) override {}
    void ProcessEvents() override {}
    bool RunFileDialog(FileDialog& dialog, bool save) override;
    void ShowHelp(const std::string&, int) override {}

    // Errors shown since the last call.
    std::vector<std::string> TakeErrors();
    std::vector<std::string> TakeMessages();
    // With quiet only errors reach the log.
    bool quiet = false;

  private:
    std::ostream& log_;
    std::vector<std::string> errors_;
    std::vector<std::string> messages_;
};

}  // namespace dorvask::cli
