#pragma once
// Whether a destination table that exists already is one the copy of a source table fills:
// the copy binds the fields to the columns by position, so a table of the same name made for
// something else would be emptied and then refuse every row, or take the values into columns
// they do not belong to.

#include <cstdint>
#include <string>
#include <vector>

#include "dest/catalog.h"
#include "model/data_list.h"

namespace dorvask {

// What differs between the columns of the destination table and the fields of the source
// table at position t that the copy inserts, in position order: a field without its column
// at its place, or a column whose type cannot take any value of its field ("no column
// CUST_NO", "NAME is DATE, which cannot take the text field NAME"), joined by "; ". Empty when
// nothing does, and for a table without columns (none there: its INSERT says so). Extra
// columns after the fields are no difference.
std::string ColumnMismatch(const std::vector<dest::DestinationColumn>& columns,
                           const TFieldDataList& fields, std::int32_t t);

// "CUSTOMER exists with other columns: <what differs>; its rows are untouched and no record
// of <source> was copied into it"
std::string OtherColumnsMessage(const std::string& table, const std::string& mismatch,
                                const std::string& source);

}  // namespace dorvask
