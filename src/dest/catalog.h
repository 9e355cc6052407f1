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

}  // namespace dorvask::dest
