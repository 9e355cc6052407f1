#include "verify/table_verify.h"

#include <deque>
#include <filesystem>
#include <optional>

#include "dest/query.h"
#include "source/missing_memo.h"
#include "verify/row_cursors.h"

namespace dorvask::verify {

namespace {

bool KeysArrived(const source::SourceTable& table, const std::vector<int>& keys,
                 const SourceRecord& src, const Row& dst) {
    if (src.unreadable) return false;
    for (int k : keys) {
        const auto at = static_cast<std::size_t>(k);
        if (!ValueArrived(table.Type(k), src.values[at], dst[at])) return false;
    }
    return true;
}

// The records paired with the destination rows in the order both keep them.
TableVerification VerifyInOrder(source::SourceTable& table, dest::Query& query,
                                const std::string& destination_table, const VerifyOptions& options,
                                bool by_key) {
    TableVerification result;
    const std::vector<int> keys = KeyFields(table);
    DestinationCursor destination(query, destination_table, table.FieldCount(),
                                  by_key ? keys : std::vector<int>{});
    SourceCursor source(table, options.bad_values_null);

    // The source records read but not yet paired, the first of them the current one. Only
    // a record whose key does not match the destination row makes the window grow, and
    // never past kLookAheadBytes of values beyond the record after it.
    std::deque<std::pair<std::int64_t, SourceRecord>> pending;
    std::size_t pending_bytes = 0;
    bool source_done = false;
    auto bytes_of = [](const SourceRecord& record) {
        std::size_t n = 0;
        for (const ValueText& v : record.values)
            n += v ? v->size() : 0;
        return n;
    };
    auto fill = [&](std::size_t count) {
        while (!source_done && pending.size() < count &&
               (pending.size() < 2 || pending_bytes < kLookAheadBytes)) {
            std::optional<SourceRecord> record = source.Next();
            if (!record) {
                source_done = true;
            } else {
                pending_bytes += bytes_of(*record);
                pending.emplace_back(source.Number(), std::move(*record));
            }
        }
    };
    auto pop = [&] {
        pending_bytes -= bytes_of(pending.front().second);
        pending.pop_front();
    };
    // Whether a later record within the window has the destination row's key: then the
    // records before it failed in the copy and have no row.
    auto later_record_arrived = [&](const Row& dst) {
        fill(kLookAhead + 1);
        for (std::size_t j = 1; j < pending.size(); ++j) {
            if (KeysArrived(table, keys, pending[j].second, dst)) return true;
        }
        return false;
    };

    std::optional<Row> dst = destination.Next();
    for (fill(1); !pending.empty(); pop(), fill(1)) {
        const auto& [number, src] = pending.front();
        if (src.unreadable) {
            CountUnreadable(number, result);
            // The copy may have inserted it all the same (its memo values NULL, its damaged
            // values NULL): a row no later record claims is this record's, not the next one's.
            if (dst && !later_record_arrived(*dst)) {
                ++result.destination_rows;
                ++result.unreadable_with_row;
                dst = destination.Next();
            }
            continue;
        }
        ++result.source_rows;
        if (!dst || (!KeysArrived(table, keys, src, *dst) && later_record_arrived(*dst))) {
            ++result.missing;
            if (result.missing_rows.size() < kShownRows) result.missing_rows.push_back(number);
            continue;
        }
        ++result.destination_rows;
        const bool equal =
            CompareRow(table, keys, number, src.values, *dst, destination.Columns(), result);
        ++(equal ? result.equal : result.different);
        dst = destination.Next();
    }
    for (; dst; dst = destination.Next())
        ++result.destination_rows;
    return result;
}

}  // namespace

TableVerification VerifyTable(source::SourceTable& table, dest::Query& query,
                              const std::string& destination_table, const VerifyOptions& options) {
    if (table.MissingMemo() && options.missing_memos_null) table.SetMissingMemosNull(true);
    TableVerification result;
    if (HasPrimaryKey(table)) {
        result = VerifyInOrder(table, query, destination_table, options, false);
        // A table emptied and filled again keeps its new rows where the old ones left room,
        // not in the order they went in: then the rows are read again in key order, which
        // is the source's for numbers and dates, and the better pairing counts.
        if (!result.Intact()) {
            TableVerification by_key =
                VerifyInOrder(table, query, destination_table, options, true);
            if (by_key.equal > result.equal) result = std::move(by_key);
        }
    } else {
        result = VerifyByValues(table, query, destination_table, options);
    }
    if (table.MissingMemo() && !options.missing_memos_null) {
        result.note = source::MissingMemoMessage(
            std::filesystem::path(table.MissingMemo()->file).stem().string(), table);
    }
    return result;
}

}  // namespace dorvask::verify
