/*
 * Turns both sides of a comparison into rows of optional text and notes where a pair of rows
 * differs. Source field i and destination column i share a position, so the positions from
 * KeyFields serve both sides. Each cursor moves forward one row per Next call and gives nothing at
 * the end. The caller pairs the rows and hands them to CompareRow, which lists differences but
 * leaves the counts of equal and different rows to the caller.
 */
#include "verify/row_cursors.h"

#include <stdexcept>

#include "dest/catalog.h"
#include "dest/query.h"
#include "model/identifiers.h"
#include "model/records.h"
#include "model/text.h"
#include "transfer/transfer_page.h"

namespace dorvask::verify {

bool HasPrimaryKey(const source::SourceTable& table) {
    for (const source::IndexDef& index : table.Indexes()) {
        if (index.Options & kIndexPrimary) return true;
    }
    return false;
}

// Positions are 0-based and come out in the table's field order, not the order the index names
// them.
std::vector<int> KeyFields(const source::SourceTable& table) {
    std::vector<int> keys;
    const auto& fields = table.Fields();
    for (const source::IndexDef& index : table.Indexes()) {
        if (!(index.Options & kIndexPrimary)) continue;
        for (std::size_t i = 0; i < fields.size() && i < 15; ++i) {
            // The semicolons around both sides make only whole names match: ";ID;" is not found in
            // ";ORDERID;NAME;".
            const std::string name = ";" + text::UpperLatin(fields[i].Name) + ";";
            if ((";" + text::UpperLatin(index.Fields) + ";").find(name) != std::string::npos)
                keys.push_back(static_cast<int>(i));
        }
    }
    if (keys.empty()) {
        // Starts at the second field, so a table of two fields gives {1} and a table of one field
        // gives no keys.
        for (int i = 1; i <= 3 && i < table.FieldCount(); ++i)
            keys.push_back(i);
    }
    return keys;
}

std::optional<SourceRecord> SourceCursor::Next() {
    if (number_ == 0) {
        table_.First();
    } else {
        table_.Next();
    }
    if (table_.Eof()) return std::nullopt;
    // Counted before the values are read, so an unreadable record still has its own number.
    ++number_;
    SourceRecord record;
    try {
        for (int i = 0; i < table_.FieldCount(); ++i) {
            source::Value v;
            try {
                v = table_.GetValue(i);
            } catch (const source::ValueError&) {
                if (!bad_values_null_) throw;  // the copy failed the record
            }
            record.values.push_back(v.IsNull() ? ValueText() : ValueText(source::FormatValue(v)));
        }
    } catch (const std::exception&) {
        // Drops the fields read before the failure; the cursor stays usable and the next call
        // moves on.
        record.values.clear();
        record.unreadable = true;
    }
    return record;
}

DestinationCursor::DestinationCursor(dest::Query& query, const std::string& table, int fields,
                                     const std::vector<int>& order_by)
    : query_(query) {
    dest::ListDestinationFields(query_, table, columns_);
    if (static_cast<int>(columns_.size()) < fields) {
        throw std::runtime_error("the destination table " + table + " has " +
                                 std::to_string(columns_.size()) + " columns for " +
                                 std::to_string(fields) + " source fields");
    }
    // Further destination columns are ignored, so each row has exactly one value per source field.
    columns_.resize(static_cast<std::size_t>(fields));
    std::string select;
    for (const std::string& c : columns_)
        select += (select.empty() ? "select " : ", ") + QuoteIdentifier(c);
    std::string order;
    for (int k : order_by) {
        if (k >= 0 && k < fields)
            order += (order.empty() ? " order by " : ", ") +
                     QuoteIdentifier(columns_[static_cast<std::size_t>(k)]);
    }
    // The query is the caller's and holds one result at a time, so two cursors on it cannot be
    // read side by side.
    query_.Close();
    query_.SetText(select + " from " + SafeTableName(table) + order);
    query_.Execute();
}

DestinationCursor::~DestinationCursor() {
    query_.Close();
}

std::optional<Row> DestinationCursor::Next() {
    // Execute leaves the query on its first row, so the first call must not advance.
    if (started_) query_.Next();
    started_ = true;
    if (query_.Eof()) return std::nullopt;
    Row row;
    for (int i = 0; i < query_.FieldCount(); ++i)
        row.push_back(query_.FieldIsNull(i) ? ValueText() : ValueText(query_.FieldAsText(i)));
    return row;
}

std::string KeyText(const std::vector<int>& keys, const Row& src) {
    std::string key;
    for (int k : keys) {
        std::string value = src[static_cast<std::size_t>(k)].value_or("");
        // A value of 24 characters stays whole; one of 25 becomes its first 20 plus " ...", again
        // 24 long.
        if (Utf8Prefix(value, 24) < value.size())
            value = value.substr(0, Utf8Prefix(value, 20)) + " ...";
        key += (key.empty() ? "\"" : ",\"") + value + "\"";
    }
    return key;
}

bool CompareRow(const source::SourceTable& table, const std::vector<int>& keys, std::int64_t number,
                const Row& src, const Row& dst, const std::vector<std::string>& columns,
                TableVerification& result) {
    bool equal = true;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const int type = table.Type(i);
        if (ValueArrived(type, src[at], dst[at])) continue;
        equal = false;
        // The limit covers the whole table, not one row; `equal` is already false, so the result
        // holds even when nothing more is listed.
        if (result.differences.size() >= kShownRows) continue;
        RowDifference d{number, KeyText(keys, src), columns[at], ShowValue(type, src[at]),
                        ShowValue(type, dst[at])};
        // Source 1.256 against 1.26 is rounded: the plain numbers replace the quoted texts.
        // Rounded is false for NULL, so both values exist here.
        if (Rounded(type, src[at], dst[at])) {
            d.rounded = true;
            d.source = *src[at];
            d.destination = *dst[at];
        }
        result.differences.push_back(std::move(d));
    }
    return equal;
}

// The record also counts as a source row but never as equal, so one is enough to make Intact
// false.
void CountUnreadable(std::int64_t number, TableVerification& result) {
    ++result.source_rows;
    ++result.unreadable;
    if (result.unreadable_rows.size() < kShownRows) result.unreadable_rows.push_back(number);
}

}  // namespace dorvask::verify
