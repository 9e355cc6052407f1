// "Transfer Data": the record copy of one source table into one destination table.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "dest/batch_insert.h"
#include "dest/bulk_load.h"
#include "dest/catalog.h"
#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/external_load.h"
#include "dest/query.h"
#include "dest/run_claim.h"
#include "dest/settings.h"
#include "dest/transaction.h"
#include "model/identifiers.h"
#include "model/text.h"
#include "model/types.h"
#include "source/codepage_check.h"
#include "source/missing_memo.h"
#include "transfer/column_check.h"
#include "transfer/copy_run.h"
#include "transfer/error_file.h"
#include "transfer/run_end.h"
#include "transfer/transfer_page.h"

namespace dorvask {

KeyPositions FindKeyPositions(const TFieldDataList& fields, std::int32_t t) {
    KeyPositions keys;
    for (const TFieldData& f : fields) {
        if (f.TableIndex == t && f.InPrimaryKey && f.FieldNo >= 1 && f.FieldNo <= 15) {
            keys.positions.insert(f.FieldNo - 1);
            keys.primary.insert(f.FieldNo - 1);
        }
    }
    if (keys.positions.empty()) keys.positions = {1, 2, 3};
    return keys;
}

namespace {

// The parameter position of each source field of table t, -1 for a field the table was
// created without because its type has no destination type (and no column of its name was
// made some other way): the remaining fields fill the remaining columns in order.
std::vector<int> ParameterPositions(const TFieldDataList& fields, std::int32_t t, int field_count,
                                    const std::vector<std::string>& columns) {
    std::vector<bool> left_out(static_cast<std::size_t>(field_count), false);
    for (const TFieldData& f : fields) {
        if (f.TableIndex != t || f.FieldNo < 1 || f.FieldNo > field_count) continue;
        if (ColumnTypeFromField(f).TypeCode != tcUnknown) continue;
        const std::string name = text::Cp1251ToUtf8(f.NewName.str());
        left_out[static_cast<std::size_t>(f.FieldNo - 1)] =
            std::find(columns.begin(), columns.end(), name) == columns.end();
    }
    std::vector<int> positions;
    int next = 0;
    for (bool out : left_out)
        positions.push_back(out ? -1 : next++);
    return positions;
}

// Keeps the window's other input away while the copy runs, and lets it back in any case.
struct RunningScope {
    bool& running;
    const std::function<void(bool)>& notify;
    RunningScope(bool& flag, const std::function<void(bool)>& on_running)
        : running(flag), notify(on_running) {
        running = true;
        if (notify) notify(true);
    }
    ~RunningScope() {
        running = false;
        if (notify) notify(false);
    }
};

}  // namespace

void TransferPage::btnTransferQueryClick() {
    if (running_) return;
    StartRun();
    const int t = lbxSTableNames.ItemIndex;
    if (t < 0 || t >= static_cast<int>(lbxSTableNames.Items.size())) {
        host_.ShowWarning("Select Source Table Name to copy records!");
        return;
    }
    std::string dest_table;
    const int d = lbxDTableNames.ItemIndex;
    if (d >= 0 && d < static_cast<int>(lbxDTableNames.Items.size())) {
        dest_table = lbxDTableNames.Items[static_cast<std::size_t>(d)];
    } else if (tables_.Contains(t)) {
        dest_table = text::Cp1251ToUtf8(tables_[t].NewName.str());
    }
    // The database is this run's alone from before the emptying to the end.
    const std::shared_ptr<dest::RunClaim> claim = HoldRun();
    CopyTable(t, dest_table, true);
    // The rules whose tables are now all copied come with the data; the report still ends
    // with where the failed rows went.
    std::vector<std::string>& report = memReport.Lines;
    std::optional<std::string> error_file_line;
    if (!report.empty() && report.back().rfind("Look for records with errors in file ", 0) == 0) {
        error_file_line = report.back();
        report.pop_back();
    }
    try {
        AddPendingConstraints(false);
    } catch (...) {
        if (error_file_line) report.push_back(*error_file_line);
        throw;
    }
    if (error_file_line) report.push_back(*error_file_line);
}

std::string TransferPage::SourceNameAt(std::int32_t t) const {
    return t < source_table_names_.Count()
               ? source_table_names_[static_cast<std::size_t>(t)]
               : text::Utf8ToCp1251(lbxSTableNames.Items.at(static_cast<std::size_t>(t)));
}

void TransferPage::CopyTable(std::int32_t t, const std::string& dest_table, bool confirm) {
    if (running_) return;
    RunningScope scope(running_, OnRunning);
    counts_ = TransferCounts{};
    stop_requested_ = false;
    const std::string source_name = SourceNameAt(t);
    if (RecordedNames) {
        for (const auto& [source, destination] : *RecordedNames) {
            if (source == source_name ||
                !text::EqualIgnoringLatinCase(text::Cp1251ToUtf8(destination), dest_table))
                continue;
            throw std::runtime_error("The table " + dest_table + " holds the records of " +
                                     text::Cp1251ToUtf8(source) +
                                     " (the description file records it for that table), so " +
                                     text::Cp1251ToUtf8(source_name) +
                                     " was not copied into it: give it another new name");
        }
    }
    // A table that is not there is named before anything is read, asked or emptied.
    bool exists = false;
    try {
        exists = DestinationTableExists(dest_table);
    } catch (const dest::DatabaseError& e) {
        // A database that can take nothing more stops a run of many tables here too.
        counts_.fatal = e.Fatal();
        throw;
    }
    if (!exists) throw std::runtime_error(MissingTableMessage(dest_table));
    RunCopy(t, source_name, dest_table, confirm);
}

void TransferPage::RunCopy(std::int32_t t, const std::string& source_name,
                           const std::string& dest_table, bool confirm) {
    // The folder an alias names is as much the source's as a directory given by name: an
    // error file written there must never read as one of its tables.
    CopyRun run(t, dest_table, engine_.Folder(table1_.DatabaseName),
                ErrorDirectory ? ErrorDirectory() : std::filesystem::path());
    // A fast load of this table alone is put back on every way out.
    struct OwnFastLoad {
        TransferPage& page;
        CopyRun& run;
        ~OwnFastLoad() {
            if (run.own_fast_load) page.DropFastLoad();
        }
    } own_fast_load{*this, run};

    OpenSourceTable(run, source_name);
    if (confirm && !host_.AskYesNo("Copy " + Grouped(counts_.records) + " records from " +
                                   run.source_utf8 + " to " + dest_table + " ?")) {
        return;
    }
    try {
        if (!database_.Connected()) database_.Open();
        if (!transaction_.Active()) transaction_.Start();
        memReport.Lines = {run.source_utf8 + " > " + dest_table + " :"};
        query_.Close();
        CheckDestinationColumns(run);
        const bool emptied = EmptyDestination(run, confirm);
        BeginOwnFastLoad(run, emptied);
        PrepareInsert(run);
        host_.SetBusy(true);
        run.busy = true;
        StartProgress();
        LoadRows(run);
    } catch (const dest::DatabaseError& e) {
        if (e.Fatal()) {
            counts_.fatal = true;
            counts_.inserted = run.committed;  // what is really in the destination
        }
        run.error = std::current_exception();
    } catch (...) {
        run.error = std::current_exception();
    }
    CloseCopy(run);
    ReportCopy(run, confirm);
    if (run.error) std::rethrow_exception(run.error);
}

void TransferPage::OpenSourceTable(CopyRun& run, const std::string& source_name) {
    run.keys = FindKeyPositions(fields_, run.t);
    for (const TFieldData& f : fields_) {
        run.dates_switch = run.dates_switch || f.FieldType == ftDate || f.FieldType == ftDateTime;
        run.binary_switch = run.binary_switch || IsBinaryFieldType(f.FieldType);
    }
    run.dates_switch = run.dates_switch && chkNullDates.Checked;

    table1_.Close();
    table1_.TableName = source_name;
    table1_.Table = engine_.OpenTable(table1_.DatabaseName, source_name);
    source::SourceTable& src = *table1_.Table;
    run.src = &src;
    counts_ = TransferCounts{};
    counts_.records = src.RecordCount();
    run.field_count = src.FieldCount();
    run.key_field.assign(static_cast<std::size_t>(run.field_count), false);
    for (int k : run.keys.positions) {
        if (k < run.field_count) run.key_field[static_cast<std::size_t>(k)] = true;
    }
    lblRecCount.Caption = std::to_string(counts_.records);
    run.source_utf8 = text::Cp1251ToUtf8(source_name);
    run.source_codepage = src.CodePage();
    for (const source::SourceWarning& w : src.Warnings()) {
        warnings_.Add(
            run.source_utf8,
            WindowAdvice ? source::WindowWarningText(w, run.source_utf8, src.CodePage()) : w.text,
            w.data_loss);
    }

    // A missing memo file stops the table before its first row unless the person chose to
    // copy the records with those fields empty.
    if (const auto memo = src.MissingMemo()) {
        bool as_null = missing_memos == MissingMemos::Null;
        if (missing_memos == MissingMemos::Ask) {
            as_null = host_.AskYesNo("The memo file " +
                                     std::filesystem::path(memo->file).filename().string() +
                                     " is missing. Copy the records with these fields empty "
                                     "(NULL)?");
        }
        if (!as_null)
            throw MissingMemoError(source::MissingMemoMessage(run.source_utf8, src), *memo);
        src.SetMissingMemosNull(true);
    }

    // A table whose records cannot be reached at all stops here, before anything is emptied.
    // A damaged value of the first record is no such thing: it costs its row, like any other.
    src.First();
}

std::string TransferPage::DestinationMismatch(std::int32_t t, const std::string& dest_table) {
    if (!database_.Connected()) database_.Open();
    const bool own_transaction = !transaction_.Active();
    if (own_transaction) transaction_.Start();
    const std::string mismatch =
        ColumnMismatch(dest::ReadDestinationColumns(query_, dest_table), fields_, t);
    if (own_transaction) transaction_.Commit();
    if (mismatch.empty()) return {};
    return OtherColumnsMessage(dest_table, mismatch, text::Cp1251ToUtf8(SourceNameAt(t)));
}

void TransferPage::CheckDestinationColumns(CopyRun& run) {
    // Before anything is emptied: a table of the same name made for something else keeps
    // its rows.
    const std::string mismatch = DestinationMismatch(run.t, run.dest_table);
    if (!mismatch.empty()) throw OtherColumnsError(mismatch);
}

bool TransferPage::EmptyDestination(CopyRun& run, bool confirm) {
    if (!chkEmptyTable.Checked ||
        (confirm && !host_.AskYesNo("Empty table " + run.dest_table + " before data transfer?")))
        return false;
    try {
        query_.SetText("Delete FROM " + SafeTableName(run.dest_table));
        query_.Execute();
    } catch (const dest::DatabaseError& e) {
        if (e.Fatal()) throw;
        // A table that does not exist is told by the INSERT that follows; any other refusal
        // leaves rows behind that the copy must not land on.
        if (!e.UnknownTable()) {
            transaction_.Rollback();
            throw EmptyingError("The table " + run.dest_table +
                                " could not be emptied, so no record of " + run.source_utf8 +
                                " was copied into it: " + e.what());
        }
    }
    transaction_.Commit();
    transaction_.Start();
    return true;
}

void TransferPage::BeginOwnFastLoad(CopyRun& run, bool emptied) {
    if (!chkFastLoad.Checked || bulk_) return;
    // Without forced writes a crash can damage the whole database: only a table that starts
    // empty is worth that risk.
    if (!emptied) {
        throw std::runtime_error("Fast load is only for a table emptied before the transfer; " +
                                 run.dest_table + " was not copied");
    }
    BeginFastLoad({run.dest_table});
    run.own_fast_load = true;
}

void TransferPage::PrepareInsert(CopyRun& run) {
    run.rows_per_commit = CommitInterval();
    const std::vector<std::string> columns = BuildInsertStatement(run.dest_table);
    run.param_of = ParameterPositions(fields_, run.t, run.field_count, columns);
    for (const std::string& line : query_.Lines())
        memReport.Lines.push_back(line);
    query_.Prepare();
    // How each field's column takes its value, asked of the prepared statement once.
    run.number_of.clear();
    run.keeps_bytes.clear();
    for (int k = 0; k < run.field_count; ++k) {
        const int param = run.param_of[static_cast<std::size_t>(k)];
        run.number_of.push_back(query_.ParamNumber(param));
        run.keeps_bytes.push_back(query_.ParamKeepsBytes(param));
    }
    run.empty_text_for_null.assign(static_cast<std::size_t>(run.field_count), false);
    run.database_codepage = database_.CodePageWithoutCharset();
    for (int k : run.keys.primary) {
        if (k < run.field_count && query_.ParamIsText(run.param_of[static_cast<std::size_t>(k)]))
            run.empty_text_for_null[static_cast<std::size_t>(k)] = true;
    }
    std::vector<std::string> quoted_columns;
    for (const std::string& column : columns)
        quoted_columns.push_back(QuoteIdentifier(column));
    run.sink = MakeRowSink(SafeTableName(run.dest_table), quoted_columns, run.rows_per_commit);
}

std::unique_ptr<dest::RowSink> TransferPage::MakeRowSink(const std::string& table,
                                                         const std::vector<std::string>& columns,
                                                         int rows_per_commit) {
    // An embedded engine taking many rows a commit reads them from files at its own speed,
    // unless blocks of rows were asked for by name. Never more rows in one load or round trip
    // than in one transaction.
    if (batch_rows == 0 && !dest::IsServerDatabase(database_.DBName) &&
        rows_per_commit >= kExternalLoadFrom) {
        return std::make_unique<dest::ExternalFileLoad>(
            query_, table, columns, std::min(rows_per_commit, kExternalLoadRows));
    }
    return std::make_unique<dest::BatchInsert>(query_, table, columns,
                                               std::min(RowsPerSend(), rows_per_commit));
}

void TransferPage::CloseCopy(CopyRun& run) {
    // They run in every case; an error of their own ends them and is shown.
    run.buffer.clear();
    run.buffer.shrink_to_fit();
    if (run.busy) host_.SetBusy(false);
    counts_.lost_memo_values = run.src->LostMemoValues();
    table1_.Close();
    run.src = nullptr;
    run.error_file.Close();
    counts_.error_file = run.error_file.Name();
    if (counts_.fatal) {
        // The connection is gone; its own error is the one to show.
        try {
            if (transaction_.Active()) transaction_.Rollback();
        } catch (const std::exception&) {
        }
    } else if (transaction_.Active()) {
        transaction_.Commit();
    }
    // Once the rows' transaction has ended: what the sink kept in the database goes.
    if (run.sink) {
        if (const std::string why = run.sink->Fallback(); !why.empty())
            warnings_.Add(run.source_utf8,
                          "The rows went one by one, slower, after the engine would not load "
                          "them from a file: " +
                              why);
        try {
            if (!counts_.fatal) run.sink->Finish();
        } catch (const std::exception& e) {
            warnings_.Add(run.source_utf8, std::string("The copy's load tables were not all "
                                                       "dropped; the next run drops them: ") +
                                               e.what());
        }
        run.sink.reset();
    }
    if (run.own_fast_load) {
        // After the last commit: the indexes are built over every row.
        run.own_fast_load = false;
        try {
            EndFastLoad();
        } catch (...) {
            if (!run.error) run.error = std::current_exception();
        }
    }
    // The rate belongs to the bar: a figure left beside a finished copy reads as a live one.
    ProgressBar1.Visible = false;
    lblRowsPerSecond.Caption.clear();
    query_.Close();
    if (!counts_.fatal) {
        if (!run.error && !counts_.cancelled)
            copied_.insert(StoredName(SafeTableName(run.dest_table)));
        if (counts_.inserted > 0) AdvanceTableGenerators(run.t, run.dest_table, run.source_utf8);
    }
}

void TransferPage::ReportCopy(const CopyRun& run, bool confirm) {
    char totals[96];
    std::snprintf(totals, sizeof totals, "%lld records from %lld were inserted",
                  static_cast<long long>(counts_.inserted),
                  static_cast<long long>(counts_.records));
    memReport.Lines.push_back(totals);
    // Every record read is accounted for: inserted or failed.
    std::string accounting = std::to_string(counts_.read) +
                             " records read: " + std::to_string(counts_.inserted) + " inserted, " +
                             std::to_string(counts_.failed) + " failed";
    if (counts_.emptied_values > 0) {
        accounting +=
            ", " + std::to_string(counts_.emptied_values) + " damaged values copied as NULL";
    }
    if (counts_.changed_values > 0) {
        accounting +=
            ", " + std::to_string(counts_.changed_values) + " values rounded to their columns";
    }
    if (run.error) accounting += "; the copy stopped early";
    if (counts_.cancelled) accounting += "; the copy was cancelled";
    memReport.Lines.push_back(accounting);
    if (counts_.emptied_values > 0) {
        warnings_.Add(run.source_utf8,
                      std::to_string(counts_.emptied_values) +
                          " damaged values were copied empty (NULL); the report and the error "
                          "file name each",
                      true);
    }
    if (counts_.changed_values > 0) {
        warnings_.Add(run.source_utf8,
                      std::to_string(counts_.changed_values) +
                          " values were rounded to the nearest value their columns keep; the "
                          "report and the error file name each",
                      true);
    }
    if (counts_.lost_memo_values > 0) {
        warnings_.Add(run.source_utf8,
                      std::to_string(counts_.lost_memo_values) +
                          " memo values were lost: their memo file is missing, the fields "
                          "were copied empty (NULL)",
                      true);
    }
    if (counts_.replaced_characters > 0) {
        warnings_.Add(run.source_utf8,
                      std::to_string(counts_.replaced_characters) +
                          " characters of the values are not defined in the code page " +
                          run.source_codepage +
                          " and arrived as \"?\"; choose the table's own code page to keep them",
                      true);
    }
    if (counts_.lacking_characters > 0) {
        warnings_.Add(run.source_utf8,
                      std::to_string(counts_.lacking_characters) +
                          " characters of the values are not in the code page " +
                          run.database_codepage +
                          " the database keeps its text in (its columns have no character set) "
                          "and arrived as \"?\"; choose a code page for the database that "
                          "holds them",
                      true);
    }
    const std::vector<Warning> table_warnings = warnings_.For(run.source_utf8);
    if (!table_warnings.empty()) {
        memReport.Lines.emplace_back("Warnings:");
        for (const Warning& w : table_warnings)
            memReport.Lines.push_back("  " + w.text);
    }
    if (!counts_.error_file.empty()) {
        memReport.Lines.push_back("Look for records with errors in file " +
                                  std::filesystem::absolute(counts_.error_file).string());
    }
    if (!confirm) return;
    // A copy that lost anything says what, with the warning icon.
    const bool whole = !run.error && !counts_.cancelled && counts_.failed == 0 &&
                       counts_.emptied_values == 0 && counts_.changed_values == 0 &&
                       counts_.lost_memo_values == 0 && counts_.replaced_characters == 0 &&
                       counts_.lacking_characters == 0;
    if (whole) {
        host_.ShowMessage(totals);
    } else {
        std::string text = std::string(totals) + "\n" + accounting;
        if (!counts_.error_file.empty()) text += "\n" + memReport.Lines.back();
        host_.ShowWarning(text);
    }
}

void TransferPage::RowFailed(std::int64_t row, const std::string& key, const std::string& message,
                             ErrorFile& error_file, bool& error_file_failed,
                             const std::string& source_utf8) {
    ++counts_.failed;
    memReport.Lines.push_back("Rec N " + std::to_string(row) + ": " + text::Cp1251ToUtf8(key) +
                              " \xE2\x80\x94 " + dest::ReasonLine(message));
    if (OnRowFailed) OnRowFailed(row, text::Cp1251ToUtf8(key), message);
    WriteErrorLine([&] { error_file.Write(row, key); }, error_file_failed, source_utf8);
}

void TransferPage::WriteErrorLine(const std::function<void()>& write, bool& error_file_failed,
                                  const std::string& source_utf8) {
    try {
        write();
    } catch (const std::exception& e) {
        // Said once; the rows are still counted and listed in the report.
        if (!error_file_failed) {
            memReport.Lines.push_back(e.what());
            warnings_.Add(source_utf8, e.what());
        }
        error_file_failed = true;
    }
}

bool TransferPage::DamagedValuesAsNull(const std::string& what) {
    switch (bad_values) {
        case BadValues::Null:
            return true;
        case BadValues::Fail:
            return false;
        case BadValues::Ask:
            break;
    }
    if (!damaged_as_null_) {
        damaged_as_null_ = host_.AskYesNoDefaultNo(
            what + "\n\nCopy such records with the damaged values empty (NULL)?");
    }
    return *damaged_as_null_;
}

void TransferPage::ValueEmptied(std::int64_t row, const std::string& key,
                                const source::ValueError& e, ErrorFile& error_file,
                                bool& error_file_failed, const std::string& source_utf8) {
    ++counts_.emptied_values;
    const std::string detail = "field " + e.Field() + ": " + e.Stored() + " " + e.Reason();
    memReport.Lines.push_back("NULL in Rec N " + std::to_string(row) + ": " +
                              text::Cp1251ToUtf8(key) + " \xE2\x80\x94 " + detail);
    WriteErrorLine([&] { error_file.WriteEmptied(row, key, text::Utf8ToCp1251(detail)); },
                   error_file_failed, source_utf8);
}

void TransferPage::ValueChanged(std::int64_t row, const std::string& key, const std::string& field,
                                const std::string& source_value, const std::string& stored,
                                ErrorFile& error_file, bool& error_file_failed,
                                const std::string& source_utf8) {
    ++counts_.changed_values;
    const std::string detail = "field " + field + ": " + source_value + " stored as " + stored;
    memReport.Lines.push_back("Rounded in Rec N " + std::to_string(row) + ": " +
                              text::Cp1251ToUtf8(key) + " \xE2\x80\x94 " + detail);
    WriteErrorLine([&] { error_file.WriteChanged(row, key, text::Utf8ToCp1251(detail)); },
                   error_file_failed, source_utf8);
}

}  // namespace dorvask
