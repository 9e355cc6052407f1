#pragma once
// The two sides of a verification, read a row at a time: the source's records as the copy
// read them, and the destination table's rows in their stored order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "source/engine.h"
#include "verify/table_verify.h"
#include "verify/value_match.h"

namespace dorvask::dest {
class Query;
}

namespace dorvask::verify {

using Row = std::vector<ValueText>;

// One source record; an unreadable one has no values.
struct SourceRecord {
    Row values;
    bool unreadable = false;
};

// The fields whose values identify a record, as the copy chooses them: the primary key's
// fields among the first 15, else the second to fourth fields.
std::vector<int> KeyFields(const source::SourceTable& table);
bool HasPrimaryKey(const source::SourceTable& table);

class SourceCursor {
  public:
    SourceCursor(source::SourceTable& table, bool bad_values_null)
        : table_(table), bad_values_null_(bad_values_null) {}
    // The next record; nothing at the end.
    std::optional<SourceRecord> Next();
    // The 1-based number of the record Next gave last.
    std::int64_t Number() const { return number_; }

  private:
    source::SourceTable& table_;
    bool bad_values_null_;
    std::int64_t number_ = 0;
};

class DestinationCursor {
  public:
    // Selects the table's first `fields` columns, in order; ordered by the columns at
    // `order_by` (positions) when given, else as the database keeps the rows.
    DestinationCursor(dest::Query& query, const std::string& table, int fields,
                      const std::vector<int>& order_by = {});
    ~DestinationCursor();
    DestinationCursor(const DestinationCursor&) = delete;
    DestinationCursor& operator=(const DestinationCursor&) = delete;

    const std::vector<std::string>& Columns() const { return columns_; }
    std::optional<Row> Next();

  private:
    dest::Query& query_;
    std::vector<std::string> columns_;
    bool started_ = false;
};

// The key text of the copy's error file: each value quoted, a long one cut to 20 characters.
std::string KeyText(const std::vector<int>& keys, const Row& src);

// Compares a record with a destination row value by value; keeps the first differences (up
// to kShownRows in all) in `result`. True when every value arrived.
bool CompareRow(const source::SourceTable& table, const std::vector<int>& keys, std::int64_t number,
                const Row& src, const Row& dst, const std::vector<std::string>& columns,
                TableVerification& result);

// Counts a record that could not be read.
void CountUnreadable(std::int64_t number, TableVerification& result);

// The verification of a table without a primary key (table_verify.h).
TableVerification VerifyByValues(source::SourceTable& table, dest::Query& query,
                                 const std::string& destination_table,
                                 const VerifyOptions& options);

}  // namespace dorvask::verify
