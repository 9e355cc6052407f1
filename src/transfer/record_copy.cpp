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
#include "dest/database.h"
#include "dest/database_error.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/identifiers.h"
#include "model/text.h"
#include "model/types.h"
#include "source/codepage_check.h"
#include "source/missing_memo.h"
#include "transfer/error_file.h"
#include "transfer/transfer_page.h"

namespace dorvask {

namespace {

using source::Value;

// Day -693592 is 2 January of year 1: every moment up to its end counts as "before year 1".
constexpr double kLastOldDay = -693592;

// Rows between two looks at the progress and the window's events when commits are rarer.
constexpr std::int64_t kProgressEvery = 1000;

// The source positions whose values identify a row in the log: the table's primary-key
// fields among its first 15, else the second, third and fourth fields.
struct KeyPositions {
    std::set<int> positions;
    // The fields of the real primary key. A NULL there is sent as the empty text when the
    // key column is text (a Logical field's CHAR(1) among them), which it accepts. Everywhere
    // else a NULL stays NULL, since number and date columns refuse the empty text and the
    // row would be lost.
    std::set<int> primary;
};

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

// One value of the key text (cp1251): between double quotes, a long value cut to 20
// characters and " ...".
std::string KeyValue(const std::string& utf8) {
    std::string value = text::Utf8ToCp1251(utf8);
    if (value.size() > 24) value = value.substr(0, 20) + " ...";
    return "\"" + value + "\"";
}

// A typed value in the source field's own form; the client converts it to the column's type.
void SetTypedValue(dest::Param& p, const Value& v, bool empty_text_as_null) {
    switch (v.kind) {
        case Value::Kind::Integer:
            p.SetInteger(v.integer);
            break;
        case Value::Kind::Boolean:
            p.SetInteger(v.integer ? 1 : 0);
            break;
        case Value::Kind::Float:
            p.SetFloat(v.real);
            break;
        case Value::Kind::Currency:
        case Value::Kind::Bcd:
            if (v.text.empty()) {
                p.SetFloat(v.real);
            } else {
                p.SetDecimal(v.text);
            }
            break;
        case Value::Kind::Date:
            p.SetDate(v.real);
            break;
        case Value::Kind::Time:
            p.SetTime(v.real);
            break;
        case Value::Kind::DateTime:
            p.SetDateTime(v.real);
            break;
        case Value::Kind::Binary:
            p.SetBlob(v.text);
            break;
        case Value::Kind::Text:
            if (v.text.empty() && empty_text_as_null) {
                p.SetNull();
            } else {
                p.SetText(v.text);
            }
            break;
        case Value::Kind::Null:
            p.SetNull();
            break;
    }
}

// A row taken up and not yet told: waiting in the batch to be sent, or failed before it could
// join it.
struct PendingRow {
    std::int64_t row = 0;
    bool in_batch = false;
    std::string failure;  // why it failed before it was sent
    // Its key values as read, up to the first that could not be read, which ends the key as
    // it ended the record.
    std::vector<Value> key;
    bool key_cut = false;
    std::vector<source::ValueError> nulled;  // damaged values sent as NULL

    void Reset(std::int64_t number) {
        row = number;
        in_batch = false;
        failure.clear();
        key.clear();
        key_cut = false;
        nulled.clear();
    }
    // A key field that has no column: read for the key alone.
    void KeepKey(const source::SourceTable& src, int field) {
        if (key_cut) return;
        try {
            key.push_back(src.GetValue(field));
        } catch (const std::exception&) {
            key_cut = true;
        }
    }
};

// The key text of a row from its key values: made only for a row that failed or lost a
// value, so the copy spends nothing on it for the others.
std::string KeyTextOf(const std::vector<Value>& key) {
    std::string text;
    for (const Value& v : key)
        text += (text.empty() ? "" : ",") + KeyValue(source::FormatValue(v));
    return text;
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
    CopyTable(t, dest_table, true);
    // The rules whose tables are now all copied come with the data.
    AddPendingConstraints(false);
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
    RunCopy(t, source_name, dest_table, confirm);
}

void TransferPage::RunCopy(std::int32_t t, const std::string& source_name,
                           const std::string& dest_table, bool confirm) {
    const KeyPositions keys = FindKeyPositions(fields_, t);
    // Whether each source field is in the key, looked up by position for every value.
    std::vector<bool> key_field;
    bool dates_switch = false, binary_switch = false;
    for (const TFieldData& f : fields_) {
        dates_switch = dates_switch || f.FieldType == ftDate || f.FieldType == ftDateTime;
        binary_switch = binary_switch || IsBinaryFieldType(f.FieldType);
    }
    dates_switch = dates_switch && chkNullDates.Checked;

    table1_.Close();
    table1_.TableName = source_name;
    table1_.Table = engine_.OpenTable(table1_.DatabaseName, source_name);
    source::SourceTable& src = *table1_.Table;
    counts_ = TransferCounts{};
    counts_.records = src.RecordCount();
    const int field_count = src.FieldCount();
    key_field.assign(static_cast<std::size_t>(field_count), false);
    for (int k : keys.positions) {
        if (k < field_count) key_field[static_cast<std::size_t>(k)] = true;
    }
    lblRecCount.Caption = std::to_string(counts_.records);
    const std::string source_utf8 = text::Cp1251ToUtf8(source_name);
    const std::string source_codepage = src.CodePage();  // for the closing steps' warning
    for (const source::SourceWarning& w : src.Warnings()) {
        warnings_.Add(
            source_utf8,
            WindowAdvice ? source::WindowWarningText(w, source_utf8, src.CodePage()) : w.text,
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
        if (!as_null) throw MissingMemoError(source::MissingMemoMessage(source_utf8, src), *memo);
        src.SetMissingMemosNull(true);
    }

    // A table whose records cannot be reached at all stops here, before anything is emptied.
    // A damaged value of the first record is no such thing: it costs its row, like any other.
    src.First();

    if (confirm && !host_.AskYesNo("Copy " + std::to_string(counts_.records) + " records from " +
                                   source_utf8 + " to " + dest_table + " ?")) {
        return;
    }

    std::string buffer;  // the one buffer binary values pass through
    ErrorFile error_file(dest_table,
                         table1_.DatabaseName.kind == source::SourceId::Kind::Directory
                             ? std::filesystem::path(table1_.DatabaseName.name)
                             : std::filesystem::path(),
                         ErrorDirectory ? ErrorDirectory() : std::filesystem::path());
    bool error_file_failed = false;
    bool busy = false;
    // A fast load of this table alone, when no run around it has begun one; put back on
    // every way out.
    struct OwnFastLoad {
        TransferPage& page;
        bool active = false;
        ~OwnFastLoad() {
            if (active) page.DropFastLoad();
        }
    } own_fast_load{*this};
    std::int64_t committed = 0;
    std::exception_ptr run_error;

    try {
        if (!database_.Connected()) database_.Open();
        if (!transaction_.Active()) transaction_.Start();
        memReport.Lines = {source_utf8 + " > " + dest_table + " :"};
        query_.Close();
        bool emptied = false;
        if (chkEmptyTable.Checked &&
            (!confirm || host_.AskYesNo("Empty table " + dest_table + " before data transfer?"))) {
            emptied = true;
            try {
                query_.SetText("Delete FROM " + SafeTableName(dest_table));
                query_.Execute();
            } catch (const dest::DatabaseError& e) {
                if (e.Fatal()) throw;
                // A table that does not exist is told by the INSERT that follows; any other
                // refusal leaves rows behind that the copy must not land on.
                if (!e.UnknownTable()) {
                    transaction_.Rollback();
                    throw EmptyingError("The table " + dest_table +
                                        " could not be emptied, so no record of " + source_utf8 +
                                        " was copied into it: " + e.what());
                }
            }
            transaction_.Commit();
            transaction_.Start();
        }
        if (chkFastLoad.Checked && !bulk_) {
            // Without forced writes a crash can damage the whole database: only a table
            // that starts empty is worth that risk.
            if (!emptied) {
                throw std::runtime_error(
                    "Fast load is only for a table emptied before the "
                    "transfer; " +
                    dest_table + " was not copied");
            }
            BeginFastLoad({dest_table});
            own_fast_load.active = true;
        }
        const int rows_per_commit = CommitInterval();
        const std::vector<std::string> columns = BuildInsertStatement(dest_table);
        const std::vector<int> param_of = ParameterPositions(fields_, t, field_count, columns);
        for (const std::string& line : query_.Lines())
            memReport.Lines.push_back(line);
        query_.SourceCodePage = src.CodePage();
        query_.Prepare();
        // The key fields whose NULL goes as the empty text: those whose column takes text.
        std::vector<bool> empty_text_for_null(static_cast<std::size_t>(field_count), false);
        for (int k : keys.primary) {
            if (k < field_count && query_.ParamIsText(param_of[static_cast<std::size_t>(k)]))
                empty_text_for_null[static_cast<std::size_t>(k)] = true;
        }
        std::vector<std::string> quoted_columns;
        for (const std::string& column : columns)
            quoted_columns.push_back(QuoteIdentifier(column));
        // Never more rows in one round trip than in one transaction.
        dest::BatchInsert batch(query_, SafeTableName(dest_table), quoted_columns,
                                std::min(RowsPerSend(), rows_per_commit));

        host_.SetBusy(true);
        busy = true;
        StartProgress();

        // The rows taken up since the last send, in order: those in the batch and those that
        // failed before they could join it. They are told in their order once the batch is
        // sent, so the report and the error file read as if every row went alone.
        std::vector<PendingRow> pending;
        std::size_t waiting = 0;
        auto send = [&] {
            std::size_t told = 0;
            try {
                const auto& outcomes = batch.Send();
                std::size_t next = 0;
                for (; told < waiting; ++told) {
                    const PendingRow& p = pending[told];
                    const std::optional<std::string> failure =
                        p.in_batch ? outcomes[next++] : std::optional<std::string>(p.failure);
                    if (failure) {
                        RowFailed(p.row, KeyTextOf(p.key), *failure, error_file, error_file_failed,
                                  source_utf8);
                        continue;
                    }
                    ++counts_.inserted;
                    for (const source::ValueError& e : p.nulled)
                        ValueEmptied(p.row, KeyTextOf(p.key), e, error_file, error_file_failed,
                                     source_utf8);
                }
            } catch (...) {
                // The database failed: the rows that never reached it are still named.
                for (; told < waiting; ++told) {
                    const PendingRow& p = pending[told];
                    if (!p.in_batch)
                        RowFailed(p.row, KeyTextOf(p.key), p.failure, error_file, error_file_failed,
                                  source_utf8);
                }
                waiting = 0;
                throw;
            }
            waiting = 0;
        };
        auto next_pending = [&](std::int64_t row) -> PendingRow& {
            if (waiting == pending.size()) pending.emplace_back();
            PendingRow& p = pending[waiting++];
            p.Reset(row);
            return p;
        };
        for (src.First(); !src.Eof(); src.Next()) {
            const std::int64_t row = ++counts_.read;
            PendingRow* r = nullptr;
            try {
                const bool commit = row % rows_per_commit == 0;
                // Long commit intervals still show progress, take a click and a stop.
                const bool look = commit || row % kProgressEvery == 0;
                if (commit || (look && StopRequested())) {
                    send();
                    transaction_.Commit();
                    committed = counts_.inserted;
                    if (StopRequested()) {
                        --counts_.read;  // this row was not taken up
                        counts_.cancelled = true;
                        break;
                    }
                    if (!transaction_.Active()) transaction_.Start();
                }
                if (look) ShowProgress(row);
                r = &next_pending(row);
                for (int i = 0; i < field_count; ++i) {
                    const bool is_key = key_field[static_cast<std::size_t>(i)];
                    const int param = param_of[static_cast<std::size_t>(i)];
                    if (param < 0) {
                        if (is_key) r->KeepKey(src, i);
                        continue;
                    }
                    Value v;
                    try {
                        const std::int64_t replaced = text::ReplacedCharacters();
                        v = src.GetValue(i);
                        counts_.replaced_characters += text::ReplacedCharacters() - replaced;
                    } catch (const source::ValueError& e) {
                        if (is_key) r->key_cut = true;
                        if (!DamagedValuesAsNull(e.what())) throw;
                        r->nulled.push_back(e);
                    }
                    if (is_key && !r->key_cut) r->key.push_back(v);
                    const std::uint8_t type = src.Type(i);
                    dest::Param p = batch.Params(param);
                    if (v.IsNull()) {
                        if (empty_text_for_null[static_cast<std::size_t>(i)]) {
                            p.SetText("");
                        } else {
                            p.SetNull();
                        }
                    } else if (dates_switch && (type == ftDate || type == ftDateTime) &&
                               std::trunc(v.real) <= kLastOldDay) {
                        p.SetNull();
                    } else if (binary_switch && IsBinaryFieldType(type)) {
                        if (v.kind == Value::Kind::Text) {
                            p.SetTextBlob(v.text);  // memo text, readable in any character set
                        } else {
                            // The value already holds the stored bytes; reading the blob
                            // file a second time would double the copy's blob reads.
                            buffer.assign(v.text);
                            p.SetBlob(buffer);
                        }
                    } else {
                        SetTypedValue(p, v, chkEmptyStrToNull.Checked && !is_key);
                    }
                }
                batch.Add();
                r->in_batch = true;
                if (batch.Full()) send();
            } catch (const dest::DatabaseError& e) {
                // A broken connection or database fails every row after it: stop at once.
                if (e.Fatal()) throw;
                if (r == nullptr) r = &next_pending(row);
                r->failure = e.what();
            } catch (const std::exception& e) {
                if (r == nullptr) r = &next_pending(row);
                r->failure = e.what();
            }
            // A failed row with no row ahead of it in the batch is told at once.
            if (waiting > 0 && batch.Size() == 0) send();
        }
        send();
        ShowProgress(counts_.read, true);  // the bar ends at the last row, not the last step
    } catch (const dest::DatabaseError& e) {
        if (e.Fatal()) {
            counts_.fatal = true;
            counts_.inserted = committed;  // what is really in the destination
        }
        run_error = std::current_exception();
    } catch (...) {
        run_error = std::current_exception();
    }

    // Closing steps: they run in every case; an error of their own ends them and is shown.
    buffer.clear();
    buffer.shrink_to_fit();
    if (busy) host_.SetBusy(false);
    counts_.lost_memo_values = src.LostMemoValues();
    table1_.Close();
    error_file.Close();
    counts_.error_file = error_file.Name();
    if (counts_.fatal) {
        // The connection is gone; its own error is the one to show.
        try {
            if (transaction_.Active()) transaction_.Rollback();
        } catch (const std::exception&) {
        }
    } else if (transaction_.Active()) {
        transaction_.Commit();
    }
    if (own_fast_load.active) {
        // After the last commit: the indexes are built over every row.
        try {
            EndFastLoad();
        } catch (...) {
            if (!run_error) run_error = std::current_exception();
        }
    }
    // The rate belongs to the bar: a figure left beside a finished copy reads as a live one.
    ProgressBar1.Visible = false;
    lblRowsPerSecond.Caption.clear();
    query_.Close();
    query_.SourceCodePage.clear();
    if (!counts_.fatal) {
        if (!run_error && !counts_.cancelled) copied_.insert(StoredName(SafeTableName(dest_table)));
        if (counts_.inserted > 0) AdvanceTableGenerators(t, dest_table, source_utf8);
    }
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
    if (run_error) accounting += "; the copy stopped early";
    if (counts_.cancelled) accounting += "; the copy was cancelled";
    memReport.Lines.push_back(accounting);
    if (counts_.emptied_values > 0) {
        warnings_.Add(source_utf8,
                      std::to_string(counts_.emptied_values) +
                          " damaged values were copied empty (NULL); the report and the error "
                          "file name each",
                      true);
    }
    if (counts_.lost_memo_values > 0) {
        warnings_.Add(source_utf8,
                      std::to_string(counts_.lost_memo_values) +
                          " memo values were lost: their memo file is missing, the fields "
                          "were copied empty (NULL)",
                      true);
    }
    if (counts_.replaced_characters > 0) {
        warnings_.Add(source_utf8,
                      std::to_string(counts_.replaced_characters) +
                          " characters of the values are not defined in the code page " +
                          source_codepage +
                          " and arrived as \"?\"; choose the table's own code page to keep them",
                      true);
    }
    const std::vector<Warning> table_warnings = warnings_.For(source_utf8);
    if (!table_warnings.empty()) {
        memReport.Lines.emplace_back("Warnings:");
        for (const Warning& w : table_warnings)
            memReport.Lines.push_back("  " + w.text);
    }
    if (!counts_.error_file.empty()) {
        memReport.Lines.push_back("Look for records with errors in file " +
                                  std::filesystem::absolute(counts_.error_file).string());
    }
    if (confirm) {
        // A copy that lost anything says what, with the warning icon.
        const bool whole = !run_error && !counts_.cancelled && counts_.failed == 0 &&
                           counts_.emptied_values == 0 && counts_.lost_memo_values == 0 &&
                           counts_.replaced_characters == 0;
        if (whole) {
            host_.ShowMessage(totals);
        } else {
            std::string text = std::string(totals) + "\n" + accounting;
            if (!counts_.error_file.empty()) text += "\n" + memReport.Lines.back();
            host_.ShowWarning(text);
        }
    }
    if (run_error) std::rethrow_exception(run_error);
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

}  // namespace dorvask
