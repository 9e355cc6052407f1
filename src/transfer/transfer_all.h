#pragma once
// "Transfer All": every used table copied into its destination table in one run, with one
// confirmation, the emptying question answered once, a report block per table and a
// summary table. Each table goes through the Transfer page's own copy; the page asks its
// questions through the run's host, which answers them with the run's answers.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/host.h"
#include "model/data_list.h"
#include "source/engine.h"
#include "transfer/transfer_page.h"

namespace dorvask {

// The host the Transfer page asks through: outside a run it passes everything on; during a
// run it confirms each table's copy, gives the run's emptying answer, keeps each table's
// totals message for the report, and ends a table's copy at its next commit once a stop is
// asked for.
class TransferRunHost : public Host {
  public:
    explicit TransferRunHost(Host& host) : host_(host) {}

    bool running = false;
    bool empty_tables = false;
    bool stop = false;

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    bool AskYesNoDefaultNo(const std::string& text) override {
        return host_.AskYesNoDefaultNo(text);
    }
    void ShowWarning(const std::string& text) override { host_.ShowWarning(text); }
    void ShowError(const std::string& text) override { host_.ShowError(text); }
    void ShowErrorBox(const std::string& title, const std::string& text) override {
        host_.ShowErrorBox(title, text);
    }
    void SetBusy(bool busy) override { host_.SetBusy(busy); }
    void ProcessEvents() override;
    bool RunFileDialog(FileDialog& dialog, bool save) override {
        return host_.RunFileDialog(dialog, save);
    }
    void ShowHelp(const std::string& file, int topic) override { host_.ShowHelp(file, topic); }

  private:
    Host& host_;
};

// One table of a run.
struct TransferAllRow {
    std::string source, destination;
    TransferCounts counts;
    double seconds = 0;
    std::string error;  // why the table was not copied completely
};

struct TransferAllResult {
    std::vector<TransferAllRow> tables;
    std::int64_t read = 0, inserted = 0, failed = 0;
    bool cancelled = false;
};

// The summary table: a row per table with its counts and seconds, then the totals.
std::vector<std::string> SummaryLines(const TransferAllResult& result);

class TransferAll {
  public:
    TransferAll(TransferPage& page, TransferRunHost& run_host, const TTableDataList& tables,
                const source::SourceEngine& engine, Host& host);

    Button btnTransferAll;

    // Copies every used table, in the order of the table list, into the destination table
    // of its new name. A click while it runs asks it to stop after the current commit.
    void btnTransferAllClick(const source::SourceId& source, const std::string& database);
    bool Running() const { return run_host_.running; }
    const TransferAllResult& LastResult() const { return result_; }

  private:
    TransferAllRow CopyOne(std::int32_t t);

    TransferPage& page_;
    TransferRunHost& run_host_;
    const TTableDataList& tables_;
    const source::SourceEngine& engine_;
    Host& host_;
    TransferAllResult result_;
};

}  // namespace dorvask
