// The copy's load step: every record of the source table read into the prepared INSERT,
// committed by the copy's rule, each failed row told in its order with its reason.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dest/bulk_load.h"
#include "dest/database_error.h"
#include "dest/row_sink.h"
#include "dest/transaction.h"
#include "model/text.h"
#include "model/types.h"
#include "transfer/copy_run.h"
#include "transfer/nearest_value.h"
#include "transfer/transfer_page.h"

namespace dorvask {

namespace {

using source::Value;

// Day -693592 is 2 January of year 1: every moment up to its end counts as "before year 1".
constexpr double kLastOldDay = -693592;

// Rows between two looks at the progress and the window's events when commits are rarer.
constexpr std::int64_t kProgressEvery = 1000;

// One value of the key text (cp1251): between double quotes, a long value cut to 20
// characters and " ...".
std::string KeyValue(const std::string& utf8) {
    std::string value = text::Utf8ToCp1251(utf8);
    if (value.size() > 24) value = value.substr(0, 20) + " ...";
    return "\"" + value + "\"";
}

// The key text of a row from its key values: made only for a row that failed or lost a
// value, so the copy spends nothing on it for the others.
std::string KeyTextOf(const std::vector<Value>& key) {
    std::string text;
    for (const Value& v : key)
        text += (text.empty() ? "" : ",") + KeyValue(source::FormatValue(v));
    return text;
}

// The name of a source field as the table keeps it, for a person.
std::string FieldNameUtf8(const source::SourceTable& src, int field) {
    const source::FieldDef& def = src.Fields()[static_cast<std::size_t>(field)];
    return def.Utf8Name.empty() ? text::Cp1251ToUtf8(def.Name) : def.Utf8Name;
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
    // Numbers sent as their column's nearest value, by source field.
    std::vector<std::pair<int, NearestValue>> changed;

    void Reset(std::int64_t number) {
        row = number;
        in_batch = false;
        failure.clear();
        key.clear();
        key_cut = false;
        nulled.clear();
        changed.clear();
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

// The rows taken up and not yet told, in order: those on their way to the table (started, their
// outcomes not yet collected), then those waiting in the batch and those that failed before
// they could join it. They are told in their order once their batch is sent, so the report and
// the error file read as if every row went alone.
class PendingRows {
  public:
    using Failed = std::function<void(const PendingRow&, const std::string& reason)>;
    using Inserted = std::function<void(const PendingRow&)>;

    using Committed = std::function<void()>;

    PendingRows(dest::RowSink& batch, Failed failed, Inserted inserted, Committed committed)
        : batch_(batch),
          failed_(std::move(failed)),
          inserted_(std::move(inserted)),
          committed_(std::move(committed)) {}
    // Rows on their way when the copy ends early are waited for: their transaction ends next.
    ~PendingRows() {
        try {
            batch_.Collect();
        } catch (const std::exception&) {
        }
    }
    PendingRows(const PendingRows&) = delete;
    PendingRows& operator=(const PendingRows&) = delete;

    PendingRow& Next(std::int64_t row) {
        if (waiting_ == rows_.size()) rows_.emplace_back();
        PendingRow& p = rows_[waiting_++];
        p.Reset(row);
        return p;
    }
    // Rows taken up since the batch last started.
    std::size_t Waiting() const { return waiting_ - started_; }

    // Sends the batch and tells every row. When the database fails, the rows that never
    // reached it are still named before the error goes on.
    void Send() {
        Guarded([&] {
            TellStarted(batch_.Collect());
            const auto& outcomes = batch_.Send();
            Tell(waiting_, outcomes);
        });
    }
    // The batch goes on its way while the next rows are read, with a commit after it when
    // `then_commit`; the rows of the one before it are told.
    void Hand(bool then_commit) {
        Guarded([&] {
            std::vector<std::optional<std::string>> earlier = batch_.Collect();
            const std::size_t earlier_rows = started_;
            const bool earlier_committed = started_commit_;
            batch_.Start(then_commit);
            started_ = waiting_;
            started_commit_ = then_commit;
            Tell(earlier_rows, earlier);
            started_ -= earlier_rows;
            if (earlier_committed) committed_();
        });
    }

  private:
    template <typename Step>
    void Guarded(Step&& step) {
        try {
            step();
        } catch (...) {
            for (std::size_t i = told_; i < waiting_; ++i) {
                if (!rows_[i].in_batch) failed_(rows_[i], rows_[i].failure);
            }
            waiting_ = started_ = told_ = 0;
            started_commit_ = false;
            throw;
        }
    }
    void TellStarted(const std::vector<std::optional<std::string>>& outcomes) {
        const std::size_t rows = started_;
        const bool commit = started_commit_;
        started_ = 0;
        started_commit_ = false;
        Tell(rows, outcomes);
        if (commit) committed_();
    }
    // Tells the first `count` rows, those in the batch by `outcomes` in order, and lets them go.
    void Tell(std::size_t count, const std::vector<std::optional<std::string>>& outcomes) {
        std::size_t next = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const PendingRow& p = rows_[i];
            const std::optional<std::string> failure =
                p.in_batch ? outcomes.at(next++) : std::optional<std::string>(p.failure);
            told_ = i + 1;
            if (failure) {
                failed_(p, *failure);
            } else {
                inserted_(p);
            }
        }
        std::rotate(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(count),
                    rows_.begin() + static_cast<std::ptrdiff_t>(waiting_));
        waiting_ -= count;
        told_ = 0;
    }

    dest::RowSink& batch_;
    Failed failed_;
    Inserted inserted_;
    Committed committed_;  // once the rows told before it are committed
    std::vector<PendingRow> rows_;
    std::size_t waiting_ = 0;      // rows taken up, from the first started
    std::size_t started_ = 0;      // of them on their way
    std::size_t told_ = 0;         // of them told, while they are
    bool started_commit_ = false;  // a commit follows the rows on their way
};

// Reads the current record's values into the batch's next row. A damaged value goes as NULL
// when `as_null` allows it, else its error ends the row.
// Text for a column without a character set is kept in the database's one code page: a
// character that page lacks becomes "?" here, counted, rather than failing its row.
void KeepInDatabaseCodePage(const CopyRun& run, int field, Value& v,
                            std::int64_t& lacking_characters) {
    if (v.kind != Value::Kind::Text || run.database_codepage.empty() ||
        !run.keeps_bytes[static_cast<std::size_t>(field)])
        return;
    if (std::all_of(v.text.begin(), v.text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return;
    const char* page = run.database_codepage.c_str();
    const std::int64_t before = text::ReplacedCharacters();
    const std::string kept = text::Convert(v.text, "UTF-8", page);
    lacking_characters += text::ReplacedCharacters() - before;
    v.text = text::Convert(kept, page, "UTF-8");
}

void SetRowValues(CopyRun& run, PendingRow& r, bool empty_str_to_null, TransferCounts& counts,
                  const std::function<bool(const std::string&)>& as_null) {
    source::SourceTable& src = *run.src;
    for (int i = 0; i < run.field_count; ++i) {
        const bool is_key = run.key_field[static_cast<std::size_t>(i)];
        const int param = run.param_of[static_cast<std::size_t>(i)];
        if (param < 0) {
            if (is_key) r.KeepKey(src, i);
            continue;
        }
        Value v;
        try {
            const std::int64_t replaced = text::ReplacedCharacters();
            v = src.GetValue(i);
            counts.replaced_characters += text::ReplacedCharacters() - replaced;
        } catch (const source::ValueError& e) {
            if (is_key) r.key_cut = true;
            if (!as_null(e.what())) throw;
            r.nulled.push_back(e);
        }
        if (is_key && !r.key_cut) r.key.push_back(v);
        KeepInDatabaseCodePage(run, i, v, counts.lacking_characters);
        const std::uint8_t type = src.Type(i);
        dest::Param p = run.sink->Params(param);
        if (v.IsNull()) {
            if (run.empty_text_for_null[static_cast<std::size_t>(i)]) {
                p.SetText("");
            } else {
                p.SetNull();
            }
        } else if (run.dates_switch && (type == ftDate || type == ftDateTime) &&
                   std::trunc(v.real) <= kLastOldDay) {
            p.SetNull();
        } else if (run.binary_switch && IsBinaryFieldType(type)) {
            if (v.kind == Value::Kind::Text) {
                p.SetTextBlob(v.text);  // memo text, readable in any character set
            } else {
                // The value already holds the stored bytes; reading the blob file a second
                // time would double the copy's blob reads.
                run.buffer.assign(v.text);
                p.SetBlob(run.buffer);
            }
        } else if (std::optional<NearestValue> nearest =
                       NearestColumnValue(v, type, run.number_of[static_cast<std::size_t>(i)])) {
            if (nearest->exact) {
                p.SetDecimal(nearest->stored);
            } else {
                p.SetFloat(std::strtod(nearest->source.c_str(), nullptr));
            }
            r.changed.emplace_back(i, std::move(*nearest));
        } else {
            SetTypedValue(p, v, empty_str_to_null && !is_key);
        }
    }
}

}  // namespace

void TransferPage::LoadRows(CopyRun& run) {
    source::SourceTable& src = *run.src;
    dest::RowSink& batch = *run.sink;
    const bool empty_str_to_null = chkEmptyStrToNull.Checked;
    const std::function<bool(const std::string&)> as_null = [this](const std::string& what) {
        return DamagedValuesAsNull(what);
    };
    const PendingRows::Failed failed = [&](const PendingRow& p, const std::string& reason) {
        RowFailed(p.row, KeyTextOf(p.key), reason, run.error_file, run.error_file_failed,
                  run.source_utf8);
    };
    const PendingRows::Inserted inserted = [&](const PendingRow& p) {
        ++counts_.inserted;
        for (const source::ValueError& e : p.nulled)
            ValueEmptied(p.row, KeyTextOf(p.key), e, run.error_file, run.error_file_failed,
                         run.source_utf8);
        for (const auto& [field, nearest] : p.changed)
            ValueChanged(p.row, KeyTextOf(p.key), FieldNameUtf8(src, field), nearest.source,
                         nearest.stored, run.error_file, run.error_file_failed, run.source_utf8);
    };
    // Whichever way a commit went: a fast load has the disk begin writing what it committed.
    const PendingRows::Committed committed = [&] {
        run.committed = counts_.inserted;
        if (bulk_) bulk_->WriteOut();
    };
    PendingRows pending(batch, failed, inserted, committed);
    auto send = [&] { pending.Send(); };

    for (src.First(); !src.Eof(); src.Next()) {
        const std::int64_t row = ++counts_.read;
        PendingRow* r = nullptr;
        try {
            const bool commit = row % run.rows_per_commit == 0;
            // Long commit intervals still show progress, take a click and a stop.
            const bool look = commit || row % kProgressEvery == 0;
            const bool stop = look && StopRequested();
            if (commit && !stop && batch.CommitsAhead()) {
                // The commit follows the rows on their way, while the next are read.
                pending.Hand(true);
            } else if (commit || stop) {
                send();
                transaction_.Commit();
                committed();
                if (StopRequested()) {
                    --counts_.read;  // this row was not taken up
                    counts_.cancelled = true;
                    break;
                }
                if (!transaction_.Active()) transaction_.Start();
            }
            if (look) ShowProgress(row);
            r = &pending.Next(row);
            SetRowValues(run, *r, empty_str_to_null, counts_, as_null);
            batch.Add();
            r->in_batch = true;
            if (batch.Full()) pending.Hand(false);
        } catch (const dest::DatabaseError& e) {
            // A broken connection or database fails every row after it: stop at once.
            if (e.Fatal()) throw;
            if (r == nullptr) r = &pending.Next(row);
            r->failure = e.what();
        } catch (const std::exception& e) {
            if (r == nullptr) r = &pending.Next(row);
            r->failure = e.what();
        }
        // A failed row with no row ahead of it in the batch is told at once.
        if (pending.Waiting() > 0 && batch.Size() == 0) send();
    }
    send();
    ShowProgress(counts_.read, true);  // the bar ends at the last row, not the last step
}

}  // namespace dorvask
