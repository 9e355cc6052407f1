// "Transfer Data": the record copy of one source table into one destination table.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <vector>

#include "dest/database.h"
#include "dest/query.h"
#include "dest/transaction.h"
#include "model/text.h"
#include "model/types.h"
#include "transfer/transfer_page.h"

namespace dorvask {

namespace {

using source::Value;

// Day -693592 is 2 January of year 1: every moment up to its end counts as "before year 1".
constexpr double kLastOldDay = -693592;

// The source positions whose values identify a row in the log: the table's primary-key
// fields among its first 15, else the second, third and fourth fields.
std::set<int> KeyPositions(const TFieldDataList& fields, std::int32_t t) {
    std::set<int> keys;
    for (const TFieldData& f : fields) {
        if (f.TableIndex == t && f.InPrimaryKey && f.FieldNo >= 1 && f.FieldNo <= 15) {
            keys.insert(f.FieldNo - 1);
        }
    }
    if (keys.empty()) keys = {1, 2, 3};
    return keys;
}

// One value of the key text (cp1251): between double quotes, a long value cut to 20
// characters and " ...".
std::string KeyValue(const std::string& utf8) {
    std::string value = text::Utf8ToCp1251(utf8);
    if (value.size() > 24) value = value.substr(0, 20) + " ...";
    return "\"" + value + "\"";
}

// The key text of the current record: its key values among the first `fields` fields. Made
// only for a record that failed, so the copy spends nothing on it for the others.
std::string KeyText(const source::SourceTable& src, const std::vector<bool>& key_field,
                    int fields) {
    std::string key;
    for (int i = 0; i < fields; ++i) {
        if (!key_field[static_cast<std::size_t>(i)]) continue;
        try {
            key += (key.empty() ? "" : ",") + KeyValue(source::FormatValue(src.GetValue(i)));
        } catch (const std::exception&) {
            break;  // a value that could not be read ends the key, as it ended the record
        }
    }
    return key;
}

std::string ErrorLine(std::int64_t row, const std::string& key) {
    char number[32];
    std::snprintf(number, sizeof number, "%6lld", static_cast<long long>(row));
    return std::string(number) + " Insert Error with Key: " + key;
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
    const int t = lbxSTableNames.ItemIndex;
    if (t < 0 || t >= static_cast<int>(lbxSTableNames.Items.size())) {
        host_.ShowWarning("Select Source Table Name to copy records!");
        return;
    }
    RunningScope scope(running_, OnRunning);
    counts_ = TransferCounts{};
    const std::string source_name =
        t < source_table_names_.Count()
            ? source_table_names_[static_cast<std::size_t>(t)]
            : text::Utf8ToCp1251(lbxSTableNames.Items[static_cast<std::size_t>(t)]);
    std::string dest_table;
    const int d = lbxDTableNames.ItemIndex;
    if (d >= 0 && d < static_cast<int>(lbxDTableNames.Items.size())) {
        dest_table = lbxDTableNames.Items[static_cast<std::size_t>(d)];
    } else if (tables_.Contains(t)) {
        dest_table = text::Cp1251ToUtf8(tables_[t].NewName.str());
    }
    RunCopy(t, source_name, dest_table);
}

void TransferPage::RunCopy(std::int32_t t, const std::string& source_name,
                           const std::string& dest_table) {
    const std::set<int> keys = KeyPositions(fields_, t);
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
    for (int k : keys) {
        if (k < field_count) key_field[static_cast<std::size_t>(k)] = true;
    }
    lblRecCount.Caption = std::to_string(counts_.records);
    const std::string source_utf8 = text::Cp1251ToUtf8(source_name);

    if (!host_.AskYesNo("Copy " + std::to_string(counts_.records) + " records from " + source_utf8 +
                        " to " + dest_table + " ?")) {
        return;
    }

    std::string buffer;  // the one buffer binary values pass through
    std::ofstream error_file;
    const std::string error_name = ErrorFileName(dest_table);
    bool busy = false;
    std::exception_ptr run_error;

    try {
        if (!database_.Connected()) database_.Open();
        if (!transaction_.Active()) transaction_.Start();
        memReport.Lines = {source_utf8 + " > " + dest_table + " :"};
        query_.Close();
        if (chkEmptyTable.Checked &&
            host_.AskYesNo("Empty table " + dest_table + " before data transfer?")) {
            try {
                query_.SetText("Delete FROM " + SafeTableName(dest_table));
                query_.Execute();
            } catch (const std::exception&) {
                // Rows left behind make their inserts fail, and those are logged.
            }
            transaction_.Commit();
            transaction_.Start();
        }
        BuildInsertStatement(dest_table);
        for (const std::string& line : query_.Lines())
            memReport.Lines.push_back(line);
        query_.Prepare();

        host_.SetBusy(true);
        busy = true;
        ProgressBar1.Min = 0;
        ProgressBar1.Max = static_cast<int>(counts_.records);
        ProgressBar1.Position = 0;
        ProgressBar1.Visible = true;

        for (src.First(); !src.Eof(); src.Next()) {
            const std::int64_t row = ++counts_.read;
            std::string key;
            int keyed = 0;  // the fields before it are in the row's key text, should it fail
            try {
                if (row % 10 == 0) {
                    transaction_.Commit();
                    if (!transaction_.Active()) transaction_.Start();
                    ProgressBar1.Position = static_cast<int>(row);
                    host_.ProcessEvents();
                }
                for (int i = 0; i < field_count; ++i) {
                    const bool is_key = key_field[static_cast<std::size_t>(i)];
                    const Value v = src.GetValue(i);
                    const std::uint8_t type = src.Type(i);
                    if (is_key) keyed = i + 1;
                    dest::Param p = query_.Params(i);
                    if (v.IsNull()) {
                        if (is_key) {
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
                                if (v.text.empty() && chkEmptyStrToNull.Checked && !is_key) {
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
                }
                query_.Execute();
                ++counts_.inserted;
            } catch (const std::exception&) {
                ++counts_.failed;
                key = KeyText(src, key_field, keyed);
                try {
                    memReport.Lines.push_back("Rec N " + std::to_string(row) + ": " +
                                              text::Cp1251ToUtf8(key));
                    if (!error_file.is_open()) {
                        error_file.open(error_name, std::ios::binary | std::ios::trunc);
                        if (!error_file)
                            throw std::runtime_error("Cannot create file " + error_name);
                        counts_.error_file = error_name;
                    }
                    const std::string line = ErrorLine(row, key) + "\r\n";
                    if (!error_file.write(line.data(), static_cast<std::streamsize>(line.size())))
                        throw std::runtime_error("Cannot write to " + error_name);
                } catch (const std::exception&) {
                    memReport.Lines.clear();
                }
            }
        }
    } catch (...) {
        run_error = std::current_exception();
    }

    // Closing steps: they run in every case; an error of their own ends them and is shown.
    buffer.clear();
    buffer.shrink_to_fit();
    if (busy) host_.SetBusy(false);
    table1_.Close();
    if (error_file.is_open()) error_file.close();
    if (transaction_.Active()) transaction_.Commit();
    ProgressBar1.Visible = false;
    query_.Close();
    char totals[96];
    std::snprintf(totals, sizeof totals, "%lld records from %lld were inserted",
                  static_cast<long long>(counts_.inserted),
                  static_cast<long long>(counts_.records));
    memReport.Lines.push_back(totals);
    if (counts_.failed > 0) {
        memReport.Lines.push_back("Look for records with errors in file " + error_name);
    }
    // Every record read is accounted for: inserted or failed.
    std::string accounting = std::to_string(counts_.read) +
                             " records read: " + std::to_string(counts_.inserted) + " inserted, " +
                             std::to_string(counts_.failed) + " failed";
    if (run_error) accounting += "; the copy stopped early";
    memReport.Lines.push_back(accounting);
    host_.ShowMessage(totals);
    if (run_error) std::rethrow_exception(run_error);
}

}  // namespace dorvask
