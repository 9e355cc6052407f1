#pragma once
// The copy of every used table, in the order of the table list, into the tables the
// structure model names: what "Transfer All" in the wizard and `dorvask-cli migrate` both
// run. Each table's result carries its counts, its time and its warnings; an error of one
// table leaves the others to go, an error of the connection or the database ends the run.

#include <functional>
#include <string>
#include <vector>

#include "model/warnings.h"
#include "transfer/progress_text.h"
#include "transfer/transfer_page.h"

namespace dorvask {

struct TableCopyResult {
    std::int32_t table = -1;  // position in the table list
    std::string source;       // the source table's name as listed (UTF-8)
    std::string destination;  // the destination table (UTF-8)
    TransferCounts counts;
    double seconds = 0;
    std::vector<Warning> warnings;    // of this table, as collected so far
    std::vector<std::string> report;  // the Transfer page's report block of this table
    // Why the table was not copied, or not completely; empty when every record was taken up.
    std::string error;
    bool missing_memo = false;  // the error is a missing memo file
    bool skipped = false;       // the table has no fields: nothing to create or copy
    // The destination refused the table before its first row (it does not exist): its
    // counts show the source's records as read and none inserted.
    bool not_created = false;
};

struct CopyAllResult {
    std::vector<TableCopyResult> tables;
    std::int64_t read = 0, inserted = 0, failed = 0;
    std::int64_t emptied_values = 0;  // damaged values copied as NULL
    std::int64_t changed_values = 0;  // numbers copied as their column's nearest value
    // The connection or the database failed: the run ended at once with this message.
    bool stopped = false;
    std::string stop_message;
    bool cancelled = false;  // stopped after a commit on request
};

// Every callback runs on the thread that started the run, tables in the table list's order.
struct CopyAllCallbacks {
    std::function<void(const TableCopyResult&)> table_started;
    // A row the destination refused, with the whole message (key text UTF-8); between the
    // table's start and its end.
    std::function<void(const TableCopyResult&, std::int64_t row, const std::string& key,
                       const std::string& message)>
        row_failed;
    std::function<void(const TableCopyResult&)> table_done;
    // Asked after every commit; true ends the run there.
    std::function<bool()> cancel;
    // Told every few rows: the table under way and the run as a whole (its total counts the
    // records the used tables' sources report).
    std::function<void(const std::string& table, const ProgressFigures& table_figures,
                       const ProgressFigures& run_figures)>
        progress;
};

// The table has no fields in the structure model.
bool TableHasNoFields(const TFieldDataList& fields, std::int32_t t);

// The records of the used tables as their sources report them; a table that cannot be
// opened counts none here and reports its error when it is copied.
std::int64_t UsedRecords(const TransferPage& page, const TTableDataList& tables);

// The result of the table at position t before its copy: its names.
TableCopyResult TableToCopy(const TransferPage& page, const TTableDataList& tables, std::int32_t t);
// The copy of that table through the page, its errors caught into the result (the warnings
// are left to the caller, which knows the run's list).
void CopyOneTable(TransferPage& page, const TFieldDataList& fields, TableCopyResult& r);
// Adds a finished table to the run's totals.
void AddTableResult(CopyAllResult& all, TableCopyResult r);

// Copies every used table of `tables` through the Transfer page, without questions (the
// page's check boxes and missing-memo choice apply).
CopyAllResult CopyAllTables(TransferPage& page, const TTableDataList& tables,
                            const TFieldDataList& fields, const WarningList& warnings,
                            const CopyAllCallbacks& callbacks = {});

}  // namespace dorvask
