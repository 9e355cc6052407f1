#pragma once
// The Transfer page: the source and destination table lists, the field mapping of the
// chosen source table, and the record copy with its report and error file.

#include <functional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/host.h"
#include "model/data_list.h"
#include "model/warnings.h"
#include "source/field_reader.h"
#include "source/tables_page.h"

namespace dorvask {

namespace dest {
class Database;
class Transaction;
class Query;
}  // namespace dest

// The counts of one run of the copy.
struct TransferCounts {
    std::int64_t records = 0;  // as the source reported on opening
    std::int64_t read = 0;     // rows taken from the source
    std::int64_t inserted = 0;
    std::int64_t failed = 0;
    std::string error_file;  // empty when no row failed
};

// A destination table name for a statement: as it is when it is a plain upper-case
// identifier, otherwise between double quotes with embedded quotes doubled.
std::string SafeTableName(const std::string& name);
// The error file's name: the table name with path separators and ".." made harmless,
// followed by ".TXT", so it always lands in the current directory.
std::string ErrorFileName(const std::string& table);

class TransferPage {
  public:
    TransferPage(SourceTableNameList& source_table_names, TTableDataList& tables,
                 TFieldDataList& fields, WarningList& warnings, const source::SourceEngine& engine,
                 SourceTableObject& table1, dest::Database& database,
                 dest::Transaction& transaction, dest::Query& query, Host& host);

    Label lblSourceTables, lblDestination, lblFieldNames;
    ListBox lbxSTableNames, lbxDTableNames;
    Grid sgrDataFields;
    ComboBox ComboBox1;
    Memo memReport;
    Button btnTransferQuery;
    ProgressBar ProgressBar1;
    Label lblRecCount;
    CheckBox chkEmptyTable, chkNullDates, chkEmptyStrToNull;
    Picture imgWarning;

    // Fills both lists (the destination's tables, the source's table names).
    void FillTransferLists();
    void lbxSTableNamesClick();
    CellPicture CellPictureAt(int col, int row) const;

    // Replaces the statement text by the INSERT of every column of the table.
    void BuildInsertStatement(const std::string& table);
    // "Transfer Data": copies the chosen source table. Not started again while it runs.
    void btnTransferQueryClick();
    bool Running() const { return running_; }
    const TransferCounts& LastCounts() const { return counts_; }

    // Told when a copy starts and ends, so the window can keep other input away.
    std::function<void(bool running)> OnRunning;

  private:
    void RunCopy(std::int32_t t, const std::string& source_name, const std::string& dest_table);

    SourceTableNameList& source_table_names_;
    TTableDataList& tables_;
    TFieldDataList& fields_;
    WarningList& warnings_;
    const source::SourceEngine& engine_;
    SourceTableObject& table1_;
    dest::Database& database_;
    dest::Transaction& transaction_;
    dest::Query& query_;
    Host& host_;
    bool running_ = false;
    TransferCounts counts_;
};

}  // namespace dorvask
