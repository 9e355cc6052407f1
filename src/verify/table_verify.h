#pragma once
// The proof of a copy: every record of a source table against the rows of its destination
// table, value by value, both read as streams so that memory stays flat in table size.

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
};

struct TableVerification {
    std::int64_t source_rows = 0;
    std::int64_t destination_rows = 0;
    std::int64_t equal = 0;
    std::int64_t different = 0;              // rows with at least one value that did not arrive
    std::int64_t missing = 0;                // source records with no row in the destination
    std::vector<RowDifference> differences;  // the first few
    std::vector<std::int64_t> missing_rows;  // the first few record numbers

    // Every record arrived as it is, and the destination holds nothing else.
    bool Intact() const { return equal == source_rows && destination_rows == source_rows; }
};

// How many differences and missing records a verification keeps to show.
inline constexpr std::size_t kShownRows = 5;

// How many records after one whose key does not match the destination row are searched for
// that row's key: the longest run of consecutive failed records a verification tells apart.
inline constexpr std::size_t kLookAhead = 1000;
// The most value bytes held for that search (large blobs shorten it, down to one record).
inline constexpr std::size_t kLookAheadBytes = 64u << 20;

// Reads the source table from its first record and the destination table in its stored
// order (the order the copy inserted), pairing a record with the next destination row. A
// record whose key does not match that row while one of the next kLookAhead records' does,
// or that cannot be read, is missing (the copy failed it); any other pair is compared value
// by value. The query is used on the destination's open connection and transaction. Raises
// for a destination table that cannot be read or has fewer columns than the source fields.
TableVerification VerifyTable(source::SourceTable& table, dest::Query& query,
                              const std::string& destination_table);

}  // namespace dorvask::verify
