#include "dest/operations.h"

#include <filesystem>
#include <system_error>

#include "dest/database.h"
#include "dest/database_error.h"
#include "model/text.h"

namespace dorvask::dest {

std::vector<std::string> DestinationParamLines(const DestinationSettings& settings) {
    std::vector<std::string> lines;
    lines.push_back("user_name=" + settings.user);
    lines.push_back("password=" + settings.password);
    if (!settings.role.empty()) lines.push_back("sql_role_name=" + settings.role);
    lines.push_back("sql_dialect=" + std::to_string(settings.dialect));
    if (!settings.charset.empty()) lines.push_back("lc_ctype=" + settings.charset);
    return lines;
}

std::vector<std::string> CreationClauseLines(const DestinationSettings& settings) {
    std::vector<std::string> lines;
    lines.push_back("USER " + QuotedSqlText(settings.user));
    lines.push_back("PASSWORD " + QuotedSqlText(settings.password));
    const std::string page_size = text::TrimBlanks(settings.page_size);
    if (!page_size.empty()) lines.push_back("PAGE_SIZE " + page_size);
    if (!settings.charset.empty()) lines.push_back("DEFAULT CHARACTER SET " + settings.charset);
    return lines;
}

void SetDestinationParams(Database& database, const DestinationSettings& settings) {
    database.Close();
    database.DBParams.clear();
    database.SQLDialect = settings.dialect;
    database.DBName = settings.database;
    database.DBParams = DestinationParamLines(settings);
    database.TextCodePage = settings.text_codepage;
}

CheckResult CheckDestination(Database& database, const DestinationSettings& settings) {
    SetDestinationParams(database, settings);
    try {
        database.Close();
        database.Open();
        database.Close();
        return {true, "OK!"};
    } catch (const DatabaseError& e) {
        database.Close();
        return {false, e.what()};
    }
}

CreateResult CreateDestination(Database& database, const DestinationSettings& settings) {
    // The server takes any number and quietly makes another size of it; and the text goes
    // into the statement as it is.
    const std::string page_size = text::TrimBlanks(settings.page_size);
    if (!page_size.empty() && page_size != "4096" && page_size != "8192" && page_size != "16384") {
        return {false, "Page size " + settings.page_size +
                           " is not one Firebird 3 makes: choose 4096, 8192 or 16384"};
    }
    std::error_code ec;
    const std::filesystem::path file(settings.database);
    if (std::filesystem::exists(file, ec)) {
        return {false, "File " + settings.database + " already exists"};
    }
    // A plain path is made here by the embedded engine, which names a missing folder only as
    // an I/O error; a name with ":" is a server's, whose folders only the server sees.
    if (settings.database.find(':') == std::string::npos && file.has_parent_path() &&
        !std::filesystem::is_directory(file.parent_path(), ec)) {
        return {false, "The folder " + file.parent_path().string() +
                           " does not exist: create it first, or choose another place for the "
                           "database"};
    }
    // The one connection may still be open on the database of an earlier step; everything it
    // did was committed by its own step, so it is closed before another database is made.
    database.Close();
    database.DBName = settings.database;
    database.SQLDialect = settings.dialect;
    database.DBParams = CreationClauseLines(settings);
    database.TextCodePage = settings.text_codepage;
    database.CreateDatabase();
    return {true, "Database " + settings.database + " is created"};
}

}  // namespace dorvask::dest
