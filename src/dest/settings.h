#pragma once
// What the wizard's destination page holds, and where the default administrator password
// comes from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvask::dest {

struct DestinationSettings {
    std::string database;  // a file path, or "host:path" / "host/port:path" for a server
    std::string user = "SYSDBA";
    std::string password;
    std::string role;
    std::string charset;  // connection and default character set; empty for none
    // The one code page (iconv name) of every text in a column without a character set
    // (NONE, OCTETS); empty: the connection's, and CP1251 for a connection without one.
    std::string text_codepage = {};
    std::string page_size;  // as typed; empty leaves the server's default
    int dialect = 3;        // 1..3
};

// The database is named on a server ("host:path", "host/port:path"), not as a file here;
// "C:..." is a drive letter, not a host.
bool IsServerDatabase(std::string_view database);

// The two names reach the same database the same way: the same file here, or the same host
// (and port, 3050 when not given) and path on a server. A file here and a server's path are
// never taken as one, whatever they lead to.
bool SameDatabase(std::string_view a, std::string_view b);

// The dialect as typed: a whole number is that number, any other text reads as 1.
int DialectFromText(std::string_view text);

// The places the default administrator password is looked up, first match wins:
//   1. the environment variable DORVASK_DEFAULT_PASSWORD, when set;
//   2. the per-user settings file, [Destination] DefaultPassword= in
//      $XDG_CONFIG_HOME/dorvask/dorvask.ini (~/.config/dorvask/dorvask.ini without it);
//   3. the shipped settings file dorvask.ini beside the running program (the build copies
//      config/dorvask.ini there), then ../share/dorvask/dorvask.ini for an installed layout.
// A file without the key, or missing, passes on to the next place.
struct PasswordSources {
    std::optional<std::string> environment;
    std::vector<std::filesystem::path> files;  // in lookup order
};

PasswordSources DefaultPasswordSources();
// Empty when no place has it.
std::string DefaultAdminPassword(const PasswordSources& sources);
std::string DefaultAdminPassword();

}  // namespace dorvask::dest
