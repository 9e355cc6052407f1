#include "app/cli/dest_options.h"

#include <cstdlib>
#include <fstream>

namespace dorvask::cli {

const char* const kDestinationOptionsHelp =
    "Options:\n"
    "  --database DB       the database: a file path (embedded, no server needed), or\n"
    "                      HOST:PATH or HOST/PORT:PATH on a Firebird server (required)\n"
    "  --user U            user name (default SYSDBA)\n"
    "  --role R            SQL role\n"
    "  --charset CS        connection and default character set, such as WIN1251 or UTF8\n"
    "  --page-size N       page size of a new database: 4096, 8192 or 16384\n"
    "  --dialect N         SQL dialect 1, 2 or 3 (default 3)\n"
    "  --password-file F   read the password from the first line of F\n\n"
    "The password is never given on the command line: it comes from --password-file, else\n"
    "the environment variable DORVASK_PASSWORD, else the default administrator password\n"
    "setting (DORVASK_DEFAULT_PASSWORD, ~/.config/dorvask/dorvask.ini or the shipped\n"
    "dorvask.ini).\n";

std::vector<OptionSpec> DestinationOptionSpecs() {
    return {{"database", true},  {"user", true},    {"role", true},          {"charset", true},
            {"page-size", true}, {"dialect", true}, {"password-file", true}, {"password", true}};
}

namespace {

std::string PasswordFromFile(const std::string& file, bool server) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UsageError("cannot read the password file " + file);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A server checks the password, and an empty file is a mistake far more often than an
    // empty password is meant; the embedded engine checks none.
    if (line.empty() && server)
        throw UsageError("the password file " + file + " is empty: its first line is the password");
    return line;
}

}  // namespace

dest::DestinationSettings DestinationSettingsFromArgs(const Args& args) {
    if (args.Has("password")) {
        throw UsageError(
            "a password is never taken on the command line; set DORVASK_PASSWORD or use "
            "--password-file");
    }
    dest::DestinationSettings s;
    auto database = args.Value("database");
    if (!database || database->empty()) throw UsageError("--database is required");
    s.database = *database;
    s.user = args.ValueOr("user", "SYSDBA");
    s.role = args.ValueOr("role", "");
    s.charset = args.ValueOr("charset", "");
    s.page_size = args.ValueOr("page-size", "");
    s.dialect = dest::DialectFromText(args.ValueOr("dialect", "3"));
    if (auto file = args.Value("password-file")) {
        s.password = PasswordFromFile(*file, dest::IsServerDatabase(s.database));
    } else if (const char* env = std::getenv("DORVASK_PASSWORD")) {
        s.password = env;
    } else {
        s.password = dest::DefaultAdminPassword();
    }
    return s;
}

}  // namespace dorvask::cli
