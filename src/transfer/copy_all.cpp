#include "transfer/copy_all.h"

#include <chrono>

#include "dest/database_error.h"
#include "model/text.h"

namespace dorvask {

bool TableHasNoFields(const TFieldDataList& fields, std::int32_t t) {
    for (const TFieldData& f : fields) {
        if (f.TableIndex == t) return false;
    }
    return true;
}

CopyAllResult CopyAllTables(TransferPage& page, const TTableDataList& tables,
                            const TFieldDataList& fields, const WarningList& warnings,
                            const CopyAllCallbacks& callbacks) {
    CopyAllResult all;
    struct CancelScope {
        TransferPage& page;
        ~CancelScope() { page.CancelRequested = nullptr; }
    } cancel_scope{page};
    page.CancelRequested = callbacks.cancel;

    for (std::int32_t t = 0; t < tables.Count(); ++t) {
        if (!tables[t].Use) continue;
        TableCopyResult r;
        r.table = t;
        r.source = text::Cp1251ToUtf8(page.SourceNameAt(t));
        r.destination = text::Cp1251ToUtf8(tables[t].NewName.str());
        if (callbacks.table_started) callbacks.table_started(r);
        const auto start = std::chrono::steady_clock::now();
        if (TableHasNoFields(fields, t)) {
            r.skipped = true;
            r.error = "no fields: nothing to create";
        } else {
            try {
                page.CopyTable(t, r.destination, false);
            } catch (const MissingMemoError& e) {
                r.error = e.what();
                r.missing_memo = true;
            } catch (const dest::DatabaseError& e) {
                r.error = e.what();
                if (page.LastCounts().fatal) {
                    all.stopped = true;
                    all.stop_message = e.what();
                } else if (page.LastCounts().read == 0) {
                    // The destination table could not take a single row (it was not created):
                    // every record of the source was read for nothing.
                    r.not_created = true;
                }
            } catch (const std::exception& e) {
                r.error = e.what();
            }
            r.counts = page.LastCounts();
            if (r.not_created) r.counts.read = r.counts.records;
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.warnings = warnings.For(r.source);
        all.read += r.counts.read;
        all.inserted += r.counts.inserted;
        all.failed += r.counts.failed;
        all.cancelled = r.counts.cancelled;
        all.tables.push_back(r);
        if (callbacks.table_done) callbacks.table_done(all.tables.back());
        if (all.stopped || all.cancelled) break;
    }
    return all;
}

}  // namespace dorvask
