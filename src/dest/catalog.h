#pragma once
// What the destination database already has: its user domains, tables and columns.

#include <string>
#include <vector>

#include "model/data_list.h"

namespace dorvask::dest {

class Database;
class Transaction;
class Query;
struct DestinationSettings;

// Appends one existing domain per user domain of the database, by name. Opens the
// connection (and starts the transaction) when needed; neither commits nor rolls back.
void ReadDestinationDomains(Database& database, Transaction& transaction, Query& query,
                            const DestinationSettings& settings, TDomainDataList& domains);

// Names of the user tables, trimmed, in name order. The connection must be open and the
// transaction active.
void ListDestinationTables(Query& query, std::vector<std::string>& names);

// Column names of a table, trimmed, in position order; an unknown table gives none.
void ListDestinationFields(Query& query, const std::string& table, std::vector<std::string>& names);

// A column of a destination table with what its type is made of (RDB$FIELDS).
struct DestinationColumn {
    std::string name;  // trimmed
    int type = 0;      // RDB$FIELD_TYPE: 7 SMALLINT, 8 INTEGER, 16 BIGINT, 10 FLOAT, 27 DOUBLE,
                       // 12 DATE, 13 TIME, 35 TIMESTAMP, 14 CHAR, 37 VARCHAR, 261 BLOB,
                       // 23 BOOLEAN
    int sub_type = 0;  // a blob's: 1 text, 0 bytes
    int scale = 0;     // 0 or negative: the digits after the point
};
// The columns of a table in position order; an unknown table gives none.
std::vector<DestinationColumn> ReadDestinationColumns(Query& query, const std::string& table);

}  // namespace dorvask::dest
