#pragma once
// The proof of a copy: every record of a source table against the rows of its destination
// table, value by value. A table with a primary key is read as two streams, so that memory
// stays flat in table size; the rows of a table without one are matched by their values.

#include <cstdint>
#include <string>
#include <vector>

#include "source/engine.h"

namespace dorvask::dest {
class Query;
}

namespace dorvask::verify {

// One value that did not arrive as the source has it. UTF-8.
struct RowDifference {
    std::int64_t row = 0;  // 1-based record number in the source
    std::string key;       // the key fields' values, as the copy's error file shows them
    std::string column;    // the destination column
    std::string source;    // as ShowValue gives them
    std::string destination;
    // The destination holds the number rounded to its column's places; then `source` and
    // `destination` are the two numbers as they are written.
    bool rounded = false;
};

struct TableVerification {
    std::int64_t source_rows = 0;
    std::int64_t destination_rows = 0;
    std::int64_t equal = 0;
    std::int64_t different = 0;              // rows with at least one value that did not arrive
    std::int64_t missing = 0;                // source records with no row in the destination
    std::int64_t unreadable = 0;             // source records that could not be read
    std::int64_t unreadable_with_row = 0;    // of them, those the destination holds a row for
    std::vector<RowDifference> differences;  // the first few
    std::vector<std::int64_t> missing_rows;  // the first few record numbers
    std::vector<std::int64_t> unreadable_rows;
    std::string note;  // why records cannot be read, when the table says (a missing memo file)

    // Every record arrived as it is, and the destination holds nothing else.
    bool Intact() const { return equal == source_rows && destination_rows == source_rows; }
};

// How the source is read, as the copy read it.
struct VerifyOptions {
    // The fields of a missing memo file read as NULL; without it the records that have such
    // a value cannot be read.
    bool missing_memos_null = false;
    // A value the source cannot read is NULL, as the copy sent it; without it its record
    // cannot be read (the copy failed it) and is counted apart.
    bool bad_values_null = false;
};

// How many differences and missing records a verification keeps to show.
inline constexpr std::size_t kShownRows = 5;

// How many records after one whose key does not match the destination row are searched for
// that row's key: the longest run of consecutive failed records a verification tells apart.
inline constexpr std::size_t kLookAhead = 1000;
// The most value bytes held for that search (large blobs shorten it, down to one record).
inline constexpr std::size_t kLookAheadBytes = 64u << 20;

// A table with a primary key: reads the source table from its first record and the
// destination table in its stored order (the order the copy inserted), pairing a record with
// the next destination row. A record whose key does not match that row while one of the
// next kLookAhead records' does is missing (the copy failed it); any other pair is compared
// value by value.
// A table without one: every record is matched with a destination row of the same values,
// whatever their order (a multiset; 16 bytes of memory a row); the records left over are
// paired with the rows left over, in order, as different, and the rest are missing.
// A record that cannot be read is neither: it is counted apart. The query is used on the
// destination's open connection and transaction. Raises for a destination table that cannot
// be read or has fewer columns than the source fields.
TableVerification VerifyTable(source::SourceTable& table, dest::Query& query,
                              const std::string& destination_table,
                              const VerifyOptions& options = {});

}  // namespace dorvask::verify
