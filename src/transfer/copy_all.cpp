#include "transfer/copy_all.h"

#include <chrono>

#include "dest/database_error.h"
#include "model/text.h"

namespace dorvask {

namespace {

// The page's hooks for one run, given back as they were whatever happens.
struct PageHooks {
    TransferPage& page;
    ~PageHooks() {
        page.CancelRequested = nullptr;
        page.OnRowFailed = nullptr;
        page.OnProgress = nullptr;
    }
};

}  // namespace

bool TableHasNoFields(const TFieldDataList& fields, std::int32_t t) {
    for (const TFieldData& f : fields) {
        if (f.TableIndex == t) return false;
    }
    return true;
}

std::int64_t UsedRecords(const TransferPage& page, const TTableDataList& tables) {
    std::int64_t records = 0;
    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (!tables[t].Use) continue;
        try {
            records += page.RecordCountAt(t);
        } catch (const std::exception&) {
            // The copy names the table with its error.
        }
    }
    return records;
}

TableCopyResult TableToCopy(const TransferPage& page, const TTableDataList& tables,
                            std::int32_t t) {
    TableCopyResult r;
    r.table = t;
    r.source = text::Cp1251ToUtf8(page.SourceNameAt(t));
    r.destination = text::Cp1251ToUtf8(tables[t].NewName.str());
    return r;
}

void CopyOneTable(TransferPage& page, const TFieldDataList& fields, TableCopyResult& r) {
    const std::int32_t t = r.table;
    const auto start = std::chrono::steady_clock::now();
    // A table that stops before its report begins must not show the one before it.
    page.memReport.Lines.clear();
    if (TableHasNoFields(fields, t)) {
        // A table whose file cannot be read is an error, not a table without fields.
        try {
            page.RecordCountAt(t);
            r.skipped = true;
            r.error = "no fields: nothing to create";
        } catch (const std::exception& e) {
            r.error = std::string("not copied: ") + e.what();
        }
    } else {
        try {
            page.CopyTable(t, r.destination, false);
        } catch (const MissingMemoError& e) {
            r.error = e.what();
            r.missing_memo = true;
        } catch (const dest::DatabaseError& e) {
            r.error = e.what();
            if (!page.LastCounts().fatal && page.LastCounts().read == 0) {
                // The destination table could not take a single row (it was not created):
                // every record of the source was read for nothing.
                r.not_created = true;
            }
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        // The summary's Read is what the table's block says was read.
        r.counts = page.LastCounts();
        r.report = page.memReport.Lines;
    }
    r.seconds = SecondsSince(start);
}

void AddTableResult(CopyAllResult& all, TableCopyResult r) {
    all.read += r.counts.read;
    all.inserted += r.counts.inserted;
    all.failed += r.counts.failed;
    all.emptied_values += r.counts.emptied_values;
    all.changed_values += r.counts.changed_values;
    all.cancelled = all.cancelled || r.counts.cancelled;
    if (r.counts.fatal && !all.stopped) {
        all.stopped = true;
        all.stop_message = r.error;
    }
    all.tables.push_back(std::move(r));
}

CopyAllResult CopyAllTables(TransferPage& page, const TTableDataList& tables,
                            const TFieldDataList& fields, const WarningList& warnings,
                            const CopyAllCallbacks& callbacks) {
    CopyAllResult all;
    PageHooks hooks{page};
    page.CancelRequested = callbacks.cancel;
    page.StartRun();

    TableCopyResult current;  // the table under way, as the callbacks see it
    const auto run_start = std::chrono::steady_clock::now();
    auto table_start = run_start;
    std::int64_t run_done = 0;
    if (callbacks.row_failed) {
        page.OnRowFailed = [&](std::int64_t row, const std::string& key, const std::string& msg) {
            callbacks.row_failed(current, row, key, msg);
        };
    }
    if (callbacks.progress) {
        const std::int64_t run_records = UsedRecords(page, tables);
        page.OnProgress = [&, run_records](std::int64_t rows) {
            callbacks.progress(current.source,
                               {rows, page.LastCounts().records, SecondsSince(table_start)},
                               {run_done + rows, run_records, SecondsSince(run_start)});
        };
    }

    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (!tables[t].Use) continue;
        current = TableToCopy(page, tables, t);
        if (callbacks.table_started) callbacks.table_started(current);
        table_start = std::chrono::steady_clock::now();
        TableCopyResult r = current;
        CopyOneTable(page, fields, r);
        r.warnings = warnings.For(r.source);
        run_done += r.counts.read;
        AddTableResult(all, std::move(r));
        if (callbacks.table_done) callbacks.table_done(all.tables.back());
        if (all.stopped || all.cancelled) break;
    }
    return all;
}

}  // namespace dorvask
