#pragma once
// The Transfer page: the source and destination table lists, the field mapping of the
// chosen source table, and the record copy with its report and error file.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/host.h"
#include "model/data_list.h"
#include "model/warnings.h"
#include "source/field_reader.h"
#include "source/tables_page.h"
#include "transfer/after_copy.h"

namespace dorvask {

namespace dest {
class BulkLoad;
class Database;
class RunClaim;
class Transaction;
class Query;
class RowSink;
}  // namespace dest

// The counts of one run of the copy.
struct TransferCounts {
    std::int64_t records = 0;  // as the source reported on opening
    std::int64_t read = 0;     // rows taken from the source
    std::int64_t inserted = 0;
    std::int64_t failed = 0;
    std::string error_file;  // the error file written; empty when no row failed
    // The connection or the database failed: the copy stopped at once and `inserted` counts
    // the committed rows only.
    bool fatal = false;
    bool cancelled = false;             // stopped after a commit on request
    std::int64_t lost_memo_values = 0;  // values of a missing memo file copied as NULL
    std::int64_t emptied_values = 0;    // damaged values copied as NULL (their rows arrived)
    // Numbers a column could not hold as they were, copied as its nearest value (their rows
    // arrived).
    std::int64_t changed_values = 0;
    // Characters of the values read that the table's code page does not define: each was
    // read as "?".
    std::int64_t replaced_characters = 0;
    // Characters the database's code page lacks, for columns without a character set (see
    // dest::Database::CodePageWithoutCharset): each arrived as "?".
    std::int64_t lacking_characters = 0;
};

// What the copy does when a table's memo file is missing.
enum class MissingMemos { Ask, Null, Stop };

// What the copy does with a record that holds a value the source cannot read: the record
// fails (and is logged), or arrives with that value NULL (and the value is logged). Ask
// puts the question the first time a run meets such a value.
enum class BadValues { Ask, Null, Fail };

// The table was not copied because its memo file is missing and the fields were not to be
// copied empty.
class MissingMemoError : public source::SourceError {
  public:
    MissingMemoError(const std::string& message, source::MissingMemoFile memo)
        : source::SourceError(message), memo_(std::move(memo)) {}
    const source::MissingMemoFile& Memo() const { return memo_; }

  private:
    source::MissingMemoFile memo_;
};

// The destination table could not be emptied (a row locked by another connection, a
// constraint, no right): the table was not copied, so no record lands on rows that should
// have gone.
class EmptyingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The destination table exists with columns the copy does not fill (CUSTOMER made for
// something else): it was neither emptied nor copied into.
class OtherColumnsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ErrorFile;
struct CopyRun;

// A destination table name for a statement: as it is when it is a plain upper-case
// identifier, otherwise between double quotes with embedded quotes doubled.
std::string SafeTableName(const std::string& name);

// The destination tables (UTF-8) of the used tables, in the order of the list.
std::vector<std::string> UsedDestinationTables(const TTableDataList& tables);

class TransferPage {
  public:
    TransferPage(SourceTableNameList& source_table_names, TTableDataList& tables,
                 TFieldDataList& fields, WarningList& warnings, const source::SourceEngine& engine,
                 SourceTableObject& table1, dest::Database& database,
                 dest::Transaction& transaction, dest::Query& query, Host& host);
    // A page for a copy beside the model's: the same source, structure and options, over a
    // connection of its own (made like the model's), its own transaction, source table,
    // warnings (starting as a copy of the model's) and host.
    TransferPage(const TransferPage& model, SourceTableObject& table1, dest::Database& database,
                 dest::Transaction& transaction, dest::Query& query, WarningList& warnings,
                 Host& host);
    ~TransferPage();

    Label lblSourceTables, lblDestination, lblFieldNames;
    ListBox lbxSTableNames, lbxDTableNames;
    Grid sgrDataFields;
    ComboBox ComboBox1;
    Memo memReport;
    Button btnTransferQuery;
    ProgressBar ProgressBar1;
    Label lblRecCount;
    Label lblRowsPerSecond;  // the copy's speed beside the progress bar
    CheckBox chkEmptyTable, chkNullDates, chkEmptyStrToNull;
    // Forced writes off and secondary indexes inactive while the rows go in, a commit every
    // 10,000 rows; only for tables the copy empties first.
    CheckBox chkFastLoad;
    Picture imgWarning;

    // Fills both lists (the destination's tables, the source's table names).
    void FillTransferLists();
    void lbxSTableNamesClick();
    CellPicture CellPictureAt(int col, int row) const;
    // A fast load needs the table emptied first: ticking it with "Empty Table" clear is
    // refused, and clearing "Empty Table" clears it too, each said.
    void chkFastLoadClick();
    void chkEmptyTableClick();

    // Replaces the statement text by the INSERT of every column of the table; returns the
    // columns in their order.
    std::vector<std::string> BuildInsertStatement(const std::string& table);
    // Whether the destination has the table (its name as the database keeps it); opens the
    // connection and starts the transaction when they are not.
    bool DestinationTableExists(const std::string& table);
    // What is said of a destination table that is not there when a copy into it starts.
    static std::string MissingTableMessage(const std::string& table);
    // "Transfer Data": copies the chosen source table. Not started again while it runs.
    void btnTransferQueryClick();
    // Copies the source table at position t into dest_table; with confirm the person is
    // asked before the copy and before the emptying, and shown the totals. Errors that end
    // the copy are raised after the closing steps.
    void CopyTable(std::int32_t t, const std::string& dest_table, bool confirm);
    // The source table name at position t (cp1251).
    std::string SourceNameAt(std::int32_t t) const;
    // What is said of dest_table when it exists with columns the copy of the source table at
    // position t does not fill ("CUSTOMER exists with other columns: ..."); empty when it
    // fits or does not exist. Connects when needed.
    std::string DestinationMismatch(std::int32_t t, const std::string& dest_table);
    // The records the source table at position t reports; raises when it cannot be opened.
    std::int64_t RecordCountAt(std::int32_t t) const;
    bool Running() const { return running_; }
    const TransferCounts& LastCounts() const { return counts_; }

    // Told when a copy starts and ends, so the window can keep other input away.
    std::function<void(bool running)> OnRunning;
    // Asked after every commit; true stops the copy there.
    std::function<bool()> CancelRequested;
    // Stops the copy under way at its next look at the progress, after a commit of the rows
    // that went in (the window's Cancel and close).
    void RequestStop() { stop_requested_ = true; }
    // Told of every failed row with the whole message (key text UTF-8).
    std::function<void(std::int64_t row, const std::string& key, const std::string& message)>
        OnRowFailed;
    // Told at every progress step of a copy with the rows read so far, on the copying thread.
    std::function<void(std::int64_t rows)> OnProgress;
    MissingMemos missing_memos = MissingMemos::Ask;
    BadValues bad_values = BadValues::Ask;
    // A new run: the answers given during the last one are forgotten.
    void StartRun() { damaged_as_null_.reset(); }
    // Rows per commit; 0 keeps the rule: every 10 rows, every 10,000 in a fast load.
    int commit_every = 0;
    static constexpr int kCommitEvery = 10, kFastLoadCommitEvery = 10000;
    int CommitInterval() const;
    // Rows sent to the database in one round trip, within one commit interval; 0 keeps the
    // rule: to a server as many as the statement's limits allow, to the embedded engine one.
    // 1 sends every row alone.
    int batch_rows = 0;
    static constexpr int kMaxRowsPerSend = 250;
    // From this many rows a commit on, an embedded database loads them through files, at
    // most this many rows a file: the engine loads one while the next is read and written, so
    // a commit's rows go in several.
    static constexpr int kExternalLoadFrom = 1000, kExternalLoadRows = 1000;
    int RowsPerSend() const;

    // A fast load over a run of several tables, into the destination tables named: begun
    // before the first table, ended after the last. Raises DatabaseError when the database
    // refuses it. The caller has made sure the run creates the database or empties them.
    void BeginFastLoad(const std::vector<std::string>& dest_tables);
    // Indexes active again, forced writes back on, the file synced; raises the first error.
    void EndFastLoad();
    // Puts everything back like EndFastLoad, dropping errors (for a run that failed).
    void DropFastLoad() noexcept;
    bool FastLoading() const { return bulk_ != nullptr; }
    // Where a fast load is recorded from before its first change until it is put back (the
    // description file); none: not recorded.
    std::function<std::filesystem::path()> FastLoadRecordFile;
    // Puts back what a fast load recorded there and never ended (the program was killed):
    // returns what it says of it, empty when nothing was recorded. Raises, naming the database
    // and how to put it back by hand, when it cannot.
    std::string RestoreInterruptedFastLoad();
    // Claims the page's database for the run under way (see dest::RunClaim), or shares the
    // claim this page holds already: the claim lasts while any holder lives. Raises
    // dest::RunClaimedError when another run holds the database.
    std::shared_ptr<dest::RunClaim> HoldRun();
    // Where error files go; the current directory when empty.
    std::function<std::filesystem::path()> ErrorDirectory;
    // The report advises as the window does (the Tables page's Code page column), not as the
    // command line does.
    bool WindowAdvice = false;
    // The destination each source table went to in an earlier run (see
    // TablesPage::RecordedNames): a table recorded for one source table is never emptied or
    // filled for another.
    const std::map<std::string, std::string>* RecordedNames = nullptr;

    // The check constraints, foreign keys and autoincrement triggers the script held back for
    // after the copy (CreatingPage::AfterData); none when unset.
    std::vector<HeldBackStatement>* PendingConstraints = nullptr;
    // Adds the pending constraints whose tables this page has copied (every one with `all`)
    // after naming the rows that break them, and creates the pending triggers of those
    // tables after their generators; each is tried once and leaves the list. Their lines go
    // to the report, a refused one to the warnings too. Raises DatabaseError when the
    // connection fails.
    std::vector<ConstraintOutcome> AddPendingConstraints(bool all);

  private:
    class ConnectionPause;
    // The progress bar and the rate label: shown at the start of the rows, moved every few
    // rows (with the window's events let through), brought to the last row before they hide.
    void StartProgress();
    void ShowProgress(std::int64_t rows, bool last = false);

    // The copy of one table, step by step: open the source, check the destination's columns,
    // empty it, begin a fast load of its own, prepare the INSERT, load the rows, close (commit, put
    // back) and report.
    void RunCopy(std::int32_t t, const std::string& source_name, const std::string& dest_table,
                 bool confirm);
    void OpenSourceTable(CopyRun& run, const std::string& source_name);
    // Raises OtherColumnsError when the destination is not the copy's to fill.
    void CheckDestinationColumns(CopyRun& run);
    // Returns whether the table was emptied; raises EmptyingError when it could not be.
    bool EmptyDestination(CopyRun& run, bool confirm);
    void BeginOwnFastLoad(CopyRun& run, bool emptied);
    void PrepareInsert(CopyRun& run);
    // The way the rows of `table` reach the database: its kind picked from the database and
    // the commit interval.
    std::unique_ptr<dest::RowSink> MakeRowSink(const std::string& table,
                                               const std::vector<std::string>& columns,
                                               int rows_per_commit);
    void LoadRows(CopyRun& run);
    void CloseCopy(CopyRun& run);
    void ReportCopy(const CopyRun& run, bool confirm);
    void RowFailed(std::int64_t row, const std::string& key, const std::string& message,
                   ErrorFile& error_file, bool& error_file_failed, const std::string& source_utf8);
    // Runs `write` on the error file; its failure is told once a run, the copy goes on.
    void WriteErrorLine(const std::function<void()>& write, bool& error_file_failed,
                        const std::string& source_utf8);
    // Whether a damaged value may reach the destination as NULL: the option, or the person's
    // answer, asked once a run. `what` says which value it is.
    bool DamagedValuesAsNull(const std::string& what);
    // A damaged value of an inserted row that arrived as NULL, told in the report and the
    // error file.
    void ValueEmptied(std::int64_t row, const std::string& key, const source::ValueError& e,
                      ErrorFile& error_file, bool& error_file_failed,
                      const std::string& source_utf8);
    // A number of an inserted row that arrived as its column's nearest value (`field` and the
    // values UTF-8), told in the report and the error file.
    void ValueChanged(std::int64_t row, const std::string& key, const std::string& field,
                      const std::string& source_value, const std::string& stored,
                      ErrorFile& error_file, bool& error_file_failed,
                      const std::string& source_utf8);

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
    bool StopRequested() const { return stop_requested_ || (CancelRequested && CancelRequested()); }
    void RecordFastLoad(const std::string& database, bool forced_writes_off,
                        const std::vector<std::string>& indexes);

    // Sets the generators of the table's autoincrement fields after its copy into `dest_table`.
    void AdvanceTableGenerators(std::int32_t t, const std::string& dest_table,
                                const std::string& source_utf8);

    bool running_ = false;
    // The destination tables (as the database keeps their names) copied whole by this page.
    std::set<std::string> copied_;
    std::atomic<bool> stop_requested_{false};
    std::optional<bool> damaged_as_null_;  // the answer of this run, once asked
    TransferCounts counts_;
    std::chrono::steady_clock::time_point progress_start_, rate_shown_;
    std::unique_ptr<dest::BulkLoad> bulk_;
    std::weak_ptr<dest::RunClaim> claim_;
};

}  // namespace dorvask
