#include "transfer/transfer_all.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "model/text.h"

namespace dorvask {

namespace {

// Raised through the page's copy at its next commit when the run is asked to stop. Not a
// std::exception, so the copy does not take it for the failure of a row.
struct StopRequested {};

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string SummaryRow(const std::string& table, long long read, long long inserted,
                       long long failed, double seconds) {
    char row[192];
    std::snprintf(row, sizeof row, "%-16s %8lld %8lld %6lld %7.2f", table.c_str(), read, inserted,
                  failed, seconds);
    return row;
}

}  // namespace

void TransferRunHost::ShowMessage(const std::string& text) {
    // A table's totals go to the report; the run shows its own at the end.
    if (!running) host_.ShowMessage(text);
}

bool TransferRunHost::AskYesNo(const std::string& text) {
    if (running && StartsWith(text, "Copy ")) return true;
    if (running && StartsWith(text, "Empty table ")) return empty_tables;
    return host_.AskYesNo(text);
}

void TransferRunHost::ProcessEvents() {
    host_.ProcessEvents();
    if (running && stop) throw StopRequested();
}

std::vector<std::string> SummaryLines(const TransferAllResult& result) {
    char header[192];
    std::snprintf(header, sizeof header, "%-16s %8s %8s %6s %7s", "Table", "Read", "Inserted",
                  "Failed", "Seconds");
    std::vector<std::string> lines{header};
    double seconds = 0;
    for (const TransferAllRow& r : result.tables) {
        lines.push_back(SummaryRow(r.destination, r.counts.read, r.counts.inserted, r.counts.failed,
                                   r.seconds));
        if (!r.error.empty()) lines.push_back("  not copied completely: " + r.error);
        seconds += r.seconds;
    }
    lines.push_back(SummaryRow("Total", result.read, result.inserted, result.failed, seconds));
    if (result.cancelled) lines.emplace_back("Stopped on request after a commit.");
    return lines;
}

TransferAll::TransferAll(TransferPage& page, TransferRunHost& run_host,
                         const TTableDataList& tables, const source::SourceEngine& engine,
                         Host& host)
    : page_(page), run_host_(run_host), tables_(tables), engine_(engine), host_(host) {
    btnTransferAll = MakeButton("btnTransferAll", "Transfer All",
                                "Copy every used table into its destination table");
}

TransferAllRow TransferAll::CopyOne(std::int32_t t) {
    TransferAllRow row;
    row.destination = text::Cp1251ToUtf8(tables_[t].NewName.str());
    if (t < static_cast<int>(page_.lbxSTableNames.Items.size()))
        row.source = page_.lbxSTableNames.Items[static_cast<std::size_t>(t)];
    // The page copies the chosen source table into the chosen destination table.
    page_.lbxSTableNames.ItemIndex = t;
    page_.lbxDTableNames.ItemIndex = -1;
    const auto& names = page_.lbxDTableNames.Items;
    for (std::size_t d = 0; d < names.size(); ++d) {
        if (names[d] == row.destination) page_.lbxDTableNames.ItemIndex = static_cast<int>(d);
    }
    page_.memReport.Lines.clear();
    const auto start = std::chrono::steady_clock::now();
    try {
        page_.btnTransferQueryClick();
    } catch (const StopRequested&) {
        row.error = "stopped on request";
    } catch (const std::exception& e) {
        row.error = e.what();
    }
    row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    row.counts = page_.LastCounts();
    return row;
}

void TransferAll::btnTransferAllClick(const source::SourceId& source, const std::string& database) {
    if (run_host_.running) {
        run_host_.stop = true;
        return;
    }
    std::int64_t records = 0;
    int used = 0;
    for (std::int32_t t = 0; t < tables_.Count(); ++t) {
        if (!tables_[t].Use || t >= static_cast<int>(page_.lbxSTableNames.Items.size())) continue;
        ++used;
        try {
            records +=
                engine_
                    .OpenTable(source, text::Utf8ToCp1251(
                                           page_.lbxSTableNames.Items[static_cast<std::size_t>(t)]))
                    ->RecordCount();
        } catch (const std::exception&) {
            // The run names the table with its error.
        }
    }
    if (used == 0) {
        host_.ShowWarning("No table is used: choose the tables on the Tables page");
        return;
    }
    if (!host_.AskYesNo("Copy " + std::to_string(records) + " records of " + std::to_string(used) +
                        " tables into " + database + "?")) {
        return;
    }
    run_host_.empty_tables =
        page_.chkEmptyTable.Checked && host_.AskYesNo("Empty the " + std::to_string(used) +
                                                      " destination tables before data transfer?");

    struct Running {
        TransferAll& all;
        ~Running() {
            all.run_host_.running = false;
            all.run_host_.stop = false;
            all.btnTransferAll.Caption = "Transfer All";
        }
    } running{*this};
    run_host_.running = true;
    run_host_.stop = false;
    btnTransferAll.Caption = "Cancel";
    btnTransferAll.Enabled = true;

    result_ = TransferAllResult{};
    std::vector<std::string> report;
    for (std::int32_t t = 0; t < tables_.Count() && !run_host_.stop; ++t) {
        if (!tables_[t].Use || t >= static_cast<int>(page_.lbxSTableNames.Items.size())) continue;
        TransferAllRow row = CopyOne(t);
        const auto& block = page_.memReport.Lines;
        if (block.empty()) report.push_back(row.source + " > " + row.destination + " :");
        report.insert(report.end(), block.begin(), block.end());
        if (!row.error.empty()) report.push_back("Not copied completely: " + row.error);
        report.emplace_back();
        page_.memReport.Lines = report;
        result_.read += row.counts.read;
        result_.inserted += row.counts.inserted;
        result_.failed += row.counts.failed;
        result_.tables.push_back(std::move(row));
        host_.ProcessEvents();
    }
    result_.cancelled = run_host_.stop;
    const std::vector<std::string> summary = SummaryLines(result_);
    report.insert(report.end(), summary.begin(), summary.end());
    page_.memReport.Lines = report;
    host_.ShowMessage(std::to_string(result_.inserted) + " records from " +
                      std::to_string(result_.read) + " were inserted into " +
                      std::to_string(result_.tables.size()) + " tables");
}

}  // namespace dorvask
