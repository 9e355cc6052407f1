#pragma once
// A fast load that a killed run left in the database: verify says so, since rows that all
// arrived are no proof of a database whose forced writes are off and whose indexes are not
// built.

#include <filesystem>
#include <optional>
#include <string>

namespace dorvask::dest {
class Query;
}

namespace dorvask::verify {

// What the fast load that `description_file` records for `database` left as the database
// still shows it (forced writes off, recorded indexes inactive), in words; nothing when the
// file records none for this database or the database shows it put back. `query` runs over
// an open connection to the database with its transaction active.
std::optional<std::string> UnrestoredFastLoad(const std::filesystem::path& description_file,
                                              const std::string& database, dest::Query& query);

}  // namespace dorvask::verify
