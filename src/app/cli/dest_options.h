#pragma once
// The destination options that check, create and migrate share. The password is never an
// argument: it comes from --password-file (first line), else the environment variable
// DORVASK_PASSWORD, else the default administrator password setting.

#include <string>
#include <vector>

#include "app/cli/args.h"
#include "dest/settings.h"

namespace dorvask::cli {

// --database, --user, --role, --charset, --page-size, --dialect, --password-file; also
// --password, known only to be refused with a clear message.
std::vector<OptionSpec> DestinationOptionSpecs();

// The help lines of those options.
extern const char* const kDestinationOptionsHelp;

// Raises UsageError for a missing --database, a password on the command line, or an
// unreadable password file.
dest::DestinationSettings DestinationSettingsFromArgs(const Args& args);

}  // namespace dorvask::cli
