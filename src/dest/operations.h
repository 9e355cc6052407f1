#pragma once
// The destination page's operations: the connection parameters, the "Check" and "Create"
// buttons.

#include <string>
#include <vector>

#include "dest/settings.h"

namespace dorvask::dest {

class Database;

// "user_name=", "password=", "sql_role_name=" (when a role is given), "sql_dialect=",
// "lc_ctype=" (when a character set is given), in that order.
std::vector<std::string> DestinationParamLines(const DestinationSettings& settings);

// "USER '...'", "PASSWORD '...'", "PAGE_SIZE n" (when given), "DEFAULT CHARACTER SET cs"
// (when given), with every quote inside the quotes written twice.
std::vector<std::string> CreationClauseLines(const DestinationSettings& settings);

// Closes the connection and sets name, dialect and parameter lines from the settings.
void SetDestinationParams(Database& database, const DestinationSettings& settings);

struct CheckResult {
    bool ok = false;
    std::string message;  // "OK!", or the client's or server's own error text
};

inline constexpr const char* kConnectErrorTitle = "Connect Error";

// Opens and closes the connection; the connection is closed afterwards either way.
CheckResult CheckDestination(Database& database, const DestinationSettings& settings);

struct CreateResult {
    bool created = false;
    std::string message;  // "Database <name> is created" or "File <name> already exists"
};

// Creates the database unless a local file of that name exists (then nothing is sent).
// An open connection is closed first; the new database stays connected. A local folder that
// does not exist is named in the result; the engine's refusals raise DatabaseError.
CreateResult CreateDestination(Database& database, const DestinationSettings& settings);

}  // namespace dorvask::dest
