#pragma once
// What dorvask-cli verify and migrate --verify share: the comparison of the used tables of a
// migration with their destination tables, printed table by table.

#include <iosfwd>
#include <string>
#include <vector>

#include "dest/settings.h"
#include "source/engine.h"
#include "verify/table_verify.h"

namespace dorvask::cli {

// Verifies every planned table (see verify::PlanVerification) and prints, per table, the
// source and destination row counts, the equal, different and missing rows and the first
// few differences. Returns 0 when every row is equal, 1 when any is not, 2 when a table
// could not be read (named on `log`).
int VerifyMigration(const source::SourceEngine& engine, const source::SourceId& source,
                    const dest::DestinationSettings& settings, const std::string& description_file,
                    const std::vector<std::string>& tables, const verify::VerifyOptions& options,
                    std::ostream& out, std::ostream& log);

}  // namespace dorvask::cli
