// The verification of a table without a primary key: its records have no identity but their
// values, and a destination may give its rows back in any order, so records and rows are
// matched as two multisets of rows.

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "dest/query.h"
#include "verify/row_cursors.h"

namespace dorvask::verify {

namespace {

// Equal for a record and a destination row whose every value arrived (value_match.h).
std::uint64_t RowHash(const source::SourceTable& table, const Row& row, Side side) {
    std::string forms;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const std::string form = Canonical(table.Type(i), row[static_cast<std::size_t>(i)], side);
        forms += std::to_string(form.size()) + ":" + form;
    }
    return std::hash<std::string>{}(forms);
}

// How many times each hash of `from` is left once `minus` is taken away (a multiset
// difference); both sorted.
std::unordered_map<std::uint64_t, std::int64_t> LeftOver(const std::vector<std::uint64_t>& from,
                                                         const std::vector<std::uint64_t>& minus) {
    std::vector<std::uint64_t> left;
    std::set_difference(from.begin(), from.end(), minus.begin(), minus.end(),
                        std::back_inserter(left));
    std::unordered_map<std::uint64_t, std::int64_t> counts;
    for (std::uint64_t h : left)
        ++counts[h];
    return counts;
}

}  // namespace

TableVerification VerifyByValues(source::SourceTable& table, dest::Query& query,
                                 const std::string& destination_table,
                                 const VerifyOptions& options) {
    TableVerification result;
    const std::vector<int> keys = KeyFields(table);

    // Every readable record's hash, in record order (0 for an unreadable one).
    std::vector<std::uint64_t> records;
    std::vector<bool> readable;
    {
        SourceCursor source(table, options.bad_values_null);
        for (auto record = source.Next(); record; record = source.Next()) {
            readable.push_back(!record->unreadable);
            if (record->unreadable) {
                CountUnreadable(source.Number(), result);
                records.push_back(0);
                continue;
            }
            ++result.source_rows;
            records.push_back(RowHash(table, record->values, Side::kSource));
        }
    }
    std::vector<std::uint64_t> rows;
    {
        DestinationCursor destination(query, destination_table, table.FieldCount());
        for (auto row = destination.Next(); row; row = destination.Next())
            rows.push_back(RowHash(table, *row, Side::kDestination));
    }
    result.destination_rows = static_cast<std::int64_t>(rows.size());

    std::vector<std::uint64_t> sorted_records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (readable[i]) sorted_records.push_back(records[i]);
    }
    std::sort(sorted_records.begin(), sorted_records.end());
    std::vector<std::uint64_t> sorted_rows = rows;
    std::sort(sorted_rows.begin(), sorted_rows.end());
    auto records_left = LeftOver(sorted_records, sorted_rows);
    auto rows_left = LeftOver(sorted_rows, sorted_records);
    std::int64_t unmatched_records = 0, unmatched_rows = 0;
    for (const auto& [hash, count] : records_left)
        unmatched_records += count;
    for (const auto& [hash, count] : rows_left)
        unmatched_rows += count;
    result.equal = static_cast<std::int64_t>(sorted_records.size()) - unmatched_records;
    result.different = std::min(unmatched_records, unmatched_rows);
    result.missing = unmatched_records - result.different;
    // Rows left over beyond those may be the records that could not be read, which the copy
    // may have inserted all the same: they are no rows without a record.
    result.unreadable_with_row = std::min(result.unreadable, unmatched_rows - result.different);
    if (unmatched_records == 0) return result;

    // The records left over, in record order: the first ones pair with the rows left over
    // and differ from them, the rest are missing. The first few of each are shown.
    std::vector<std::int64_t> shown_records;
    std::int64_t k = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!readable[i]) continue;
        auto left = records_left.find(records[i]);
        if (left == records_left.end() || left->second == 0) continue;
        --left->second;
        const auto number = static_cast<std::int64_t>(i) + 1;
        if (k < result.different && shown_records.size() < kShownRows) {
            shown_records.push_back(number);
        } else if (k >= result.different && result.missing_rows.size() < kShownRows) {
            result.missing_rows.push_back(number);
        }
        ++k;
    }
    if (shown_records.empty()) return result;

    std::vector<Row> shown_rows;
    std::vector<std::string> columns;
    {
        DestinationCursor destination(query, destination_table, table.FieldCount());
        columns = destination.Columns();
        std::size_t r = 0;
        for (auto row = destination.Next();
             row && r < rows.size() && shown_rows.size() < shown_records.size();
             row = destination.Next(), ++r) {
            auto left = rows_left.find(rows[r]);
            if (left == rows_left.end() || left->second == 0) continue;
            --left->second;
            shown_rows.push_back(std::move(*row));
        }
    }
    SourceCursor source(table, options.bad_values_null);
    std::size_t s = 0;
    for (auto record = source.Next(); record && s < shown_rows.size(); record = source.Next()) {
        if (source.Number() != shown_records[s]) continue;
        CompareRow(table, keys, source.Number(), record->values, shown_rows[s], columns, result);
        ++s;
    }
    return result;
}

}  // namespace dorvask::verify
