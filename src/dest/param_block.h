#pragma once
// Parameter blocks built from the components' text parameters.

#include <string>
#include <string_view>
#include <vector>

namespace dorvask::dest {

// Database parameter lines, each "name=value" or a bare "name" for a flag; the name may
// carry the "isc_dpb_" prefix and letter case does not matter; blank lines are skipped.
// Raises DatabaseError naming an unknown parameter or a value that is not a number where
// one is needed. `config`, when given, goes as isc_dpb_config: the program's own settings of
// the engine for this connection, never taken from the lines.
std::vector<unsigned char> DatabaseParameterBlock(const std::vector<std::string>& lines,
                                                  const std::string& config = {});

// The value of the first line "name=value" with that name (case-insensitive, the
// "isc_dpb_" prefix allowed), or an empty text.
std::string DatabaseParameterValue(const std::vector<std::string>& lines, std::string_view name);

// Transaction parameters such as "write", "nowait", "rec_version", "read_committed" (the
// "isc_tpb_" prefix allowed). Raises DatabaseError for an unknown one.
std::vector<unsigned char> TransactionParameterBlock(const std::vector<std::string>& params);

}  // namespace dorvask::dest
