#pragma once
// The process's private folder for external-file loads into embedded databases. The engine
// reads an external table's file by its path, so every embedded connection of the process
// names this folder as the only place such files may lie (the engine takes the setting from
// the first connection to a database, whichever it is).

#include <filesystem>
#include <string>

namespace dorvask::dest {

// Made on first use with mkdtemp (mode 0700) in the temporary directory and removed, with
// whatever is left in it, when the process ends. Empty when it could not be made, or when its
// path holds a character other than letters, digits and "/._-": the path goes into a
// configuration line and a statement, and nothing outside the program may change what those
// say.
const std::filesystem::path& ExternalLoadFolder();

// Removes the load folders in `base` that processes of this user left when they were killed
// (its name carries the process number; that process is gone), with the rows of their last
// load. A folder of a live process, of another user, or a link is left alone.
void RemoveLeftLoadFolders(const std::filesystem::path& base);

// The database parameter isc_dpb_config that lets the engine read external files in that
// folder alone; empty when there is no folder.
std::string ExternalLoadConfig();

}  // namespace dorvask::dest
