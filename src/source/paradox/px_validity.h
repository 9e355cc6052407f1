#pragma once
// Required fields of a Paradox table, from the validity checks of its .VAL file.

#include <filesystem>
#include <string>
#include <vector>

namespace dorvask::source::paradox {

// One flag per field of `field_names` (the table's names as stored, in its code page). The
// layout is known for the .VAL files of Paradox 4 to 7 (version ids 9 to 12); others leave
// every flag false. Raises SourceError naming the file when it is damaged.
std::vector<bool> ReadRequiredFields(const std::filesystem::path& val_file,
                                     const std::vector<std::string>& field_names);

}  // namespace dorvask::source::paradox
