#include "transfer/transfer_all.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "dest/run_claim.h"
#include "model/text.h"
#include "transfer/run_end.h"

namespace dorvask {

namespace {

std::size_t Characters(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Columns as wide as their widest text, so a long table name shifts the numbers of every row
// alike and short ones keep the summary narrow enough to be read whole.
class SummaryTable {
  public:
    void Add(std::vector<std::string> cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (widths_.size() <= c) widths_.push_back(0);
            widths_[c] = std::max(widths_[c], Characters(cells[c]));
        }
        rows_.push_back(std::move(cells));
    }
    std::size_t Rows() const { return rows_.size(); }
    // Every row added, in order; `notes` after the row of the same number, unaligned.
    std::vector<std::string> Lines(const std::map<std::size_t, std::string>& notes) const {
        std::vector<std::string> lines;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            std::string line;
            for (std::size_t c = 0; c < rows_[r].size(); ++c) {
                const std::string& cell = rows_[r][c];
                const std::string pad(widths_[c] - Characters(cell), ' ');
                if (c > 0) line += ' ';
                // The name on the left, the figures on the right of their columns.
                line += c == 0 ? cell + pad : pad + cell;
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
            if (auto note = notes.find(r); note != notes.end()) lines.push_back(note->second);
        }
        return lines;
    }

  private:
    std::vector<std::size_t> widths_;
    std::vector<std::vector<std::string>> rows_;
};

std::vector<std::string> SummaryCells(const std::string& table, std::int64_t read,
                                      std::int64_t inserted, std::int64_t failed, double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", seconds);
    return {table, std::to_string(read), std::to_string(inserted), std::to_string(failed), time};
}

}  // namespace

std::vector<std::string> SummaryLines(const CopyAllResult& result) {
    SummaryTable table;
    std::map<std::size_t, std::string> notes;
    table.Add({"Table", "Read", "Inserted", "Failed", "Seconds"});
    double seconds = 0;
    for (const TableCopyResult& r : result.tables) {
        table.Add(SummaryCells(r.destination, r.counts.read, r.counts.inserted, r.counts.failed,
                               r.seconds));
        // A table's reason follows its row (row 0 is the heading).
        if (!r.error.empty()) notes[table.Rows() - 1] = "  not copied completely: " + r.error;
        seconds += r.seconds;
    }
    table.Add(SummaryCells("Total", result.read, result.inserted, result.failed, seconds));
    std::vector<std::string> lines = table.Lines(notes);
    if (result.emptied_values > 0) {
        lines.push_back(std::to_string(result.emptied_values) +
                        " damaged values were copied as NULL; the report names each");
    }
    if (result.changed_values > 0) {
        lines.push_back(std::to_string(result.changed_values) +
                        " values were rounded to their columns; the report names each");
    }
    if (result.stopped) lines.push_back("The run stopped: " + result.stop_message);
    if (result.cancelled) lines.emplace_back("Stopped on request after a commit.");
    return lines;
}

TransferAll::TransferAll(TransferPage& page, const TTableDataList& tables,
                         const TFieldDataList& fields, const WarningList& warnings,
                         const source::SourceEngine& engine, Host& host)
    : page_(page),
      tables_(tables),
      fields_(fields),
      warnings_(warnings),
      engine_(engine),
      host_(host) {
    btnTransferAll = MakeButton("btnTransferAll", "Transfer All",
                                "Copy every used table into its destination table");
}

std::int64_t TransferAll::CountRecords(const source::SourceId& source, int& used_tables) const {
    std::int64_t records = 0;
    used_tables = 0;
    for (std::int32_t t = 0; t < tables_.Count(); ++t) {
        if (!tables_[t].Use) continue;
        ++used_tables;
        try {
            records += engine_.OpenTable(source, page_.SourceNameAt(t))->RecordCount();
        } catch (const std::exception&) {
            // The run names the table with its error.
        }
    }
    return records;
}

void TransferAll::btnTransferAllClick(const source::SourceId& source, const std::string& database) {
    if (running_) {
        cancel_ = true;
        return;
    }
    int used = 0;
    const std::int64_t records = CountRecords(source, used);
    if (used == 0) {
        host_.ShowWarning("No table is used: choose the tables on the Tables page");
        return;
    }
    if (!host_.AskYesNo("Copy " + Grouped(records) + " records of " + std::to_string(used) +
                        " tables into " + database + "?")) {
        return;
    }
    // Said before the emptying question: those tables keep their rows whatever the answer.
    std::string others;
    try {
        for (std::int32_t t = 0; t < tables_.Count(); ++t) {
            if (!tables_[t].Use) continue;
            const std::string mismatch =
                page_.DestinationMismatch(t, text::Cp1251ToUtf8(tables_[t].NewName.str()));
            if (!mismatch.empty()) others += "\n" + mismatch;
        }
    } catch (const std::exception&) {
        // The copy meets the database's trouble and tells it with each table.
    }
    if (!others.empty()) {
        host_.ShowWarning("These tables are not emptied and not copied:" + others);
    }
    // The emptying question, once for the whole run; the answer holds for every table.
    const bool empty_checked = page_.chkEmptyTable.Checked;
    if (empty_checked) {
        // Only tables that are there can be emptied; the others are named by their copy.
        int existing = 0;
        for (std::int32_t t = 0; t < tables_.Count(); ++t) {
            if (tables_[t].Use &&
                page_.DestinationTableExists(text::Cp1251ToUtf8(tables_[t].NewName.str())))
                ++existing;
        }
        if (existing > 0) {
            page_.chkEmptyTable.Checked =
                host_.AskYesNo("Empty the " + std::to_string(existing) + " destination table" +
                               (existing == 1 ? "" : "s") + " before data transfer?");
        }
    }
    struct Restore {
        TransferAll& all;
        bool empty_checked;
        ~Restore() {
            all.page_.chkEmptyTable.Checked = empty_checked;
            all.btnTransferAll.Caption = "Transfer All";
            all.running_ = false;
        }
    } restore{*this, empty_checked};
    const bool fast_load = page_.chkFastLoad.Checked;
    if (fast_load && !page_.chkEmptyTable.Checked) {
        host_.ShowWarning(
            "Fast load is only for tables emptied before the transfer: nothing "
            "was copied");
        return;
    }
    // The database is this run's alone from before its first change to the end.
    std::shared_ptr<dest::RunClaim> claim;
    try {
        claim = page_.HoldRun();
    } catch (const std::exception& e) {
        host_.ShowError(std::string("Nothing was copied: ") + e.what());
        return;
    }
    if (fast_load) {
        try {
            page_.BeginFastLoad(UsedDestinationTables(tables_));
        } catch (const std::exception& e) {
            host_.ShowError(e.what());
            return;
        }
    }
    struct FastLoadScope {
        TransferPage& page;
        ~FastLoadScope() { page.DropFastLoad(); }
    } fast_load_scope{page_};
    running_ = true;
    cancel_ = false;
    btnTransferAll.Caption = "Cancel";
    btnTransferAll.Enabled = true;

    std::vector<std::string> report;
    CopyAllCallbacks callbacks;
    callbacks.table_started = [this](const TableCopyResult&) { page_.memReport.Lines.clear(); };
    callbacks.table_done = [this, &report](const TableCopyResult& r) {
        const auto& block = page_.memReport.Lines;
        if (block.empty()) report.push_back(r.source + " > " + r.destination + " :");
        report.insert(report.end(), block.begin(), block.end());
        if (!r.error.empty()) report.push_back("Not copied completely: " + r.error);
        report.emplace_back();
        page_.memReport.Lines = report;
        host_.ProcessEvents();
    };
    callbacks.cancel = [this] { return cancel_; };
    result_ = CopyAllTables(page_, tables_, fields_, warnings_, callbacks);
    std::string fast_load_error;
    if (fast_load) {
        try {
            page_.EndFastLoad();
        } catch (const std::exception& e) {
            fast_load_error = e.what();
        }
    }
    // The rules that waited for the data, once every table is in.
    std::vector<std::string> rules;
    if (!result_.stopped && !result_.cancelled) {
        page_.memReport.Lines.clear();
        try {
            page_.AddPendingConstraints(true);
        } catch (const std::exception& e) {
            page_.memReport.Lines.push_back(std::string("The constraints were not added: ") +
                                            e.what());
        }
        rules = page_.memReport.Lines;
    }
    const std::vector<std::string> summary = SummaryLines(result_);
    report.insert(report.end(), summary.begin(), summary.end());
    if (!fast_load_error.empty()) report.push_back("Fast load: " + fast_load_error);
    if (!rules.empty()) {
        report.emplace_back();
        report.emplace_back("Constraints and triggers added after the data:");
        report.insert(report.end(), rules.begin(), rules.end());
    }
    // The run ends with where its failed rows went, as the copy of one table does.
    for (const TableCopyResult& r : result_.tables) {
        if (!r.counts.error_file.empty()) {
            report.push_back("Look for records with errors in file " +
                             std::filesystem::absolute(r.counts.error_file).string());
        }
    }
    page_.memReport.Lines = report;
    // The last word names whatever did not arrive, with the warning icon; never a total
    // that reads like success.
    std::vector<std::string> used_tables;
    for (std::int32_t t = 0; t < tables_.Count(); ++t) {
        if (tables_[t].Use) used_tables.push_back(text::Cp1251ToUtf8(page_.SourceNameAt(t)));
    }
    const RunEnd end = EndOfRun(result_, records, used_tables, fast_load_error);
    if (end.complete) {
        host_.ShowMessage(end.text);
    } else {
        host_.ShowWarning(end.text);
    }
}

}  // namespace dorvask
