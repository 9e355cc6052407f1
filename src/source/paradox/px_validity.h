#pragma once
// What a Paradox table's .VAL file keeps beside its data: the validity checks of its fields
// (required, minimum, maximum, default, picture, lookup table) and the referential integrity
// rules whose detail the table is.

#include <filesystem>
#include <string>
#include <vector>

#include "source/engine.h"

namespace dorvask::source::paradox {

struct ValidityFile {
    // One entry per field of the names given, in their order.
    std::vector<bool> required;
    std::vector<FieldRules> rules;
    // The master/detail rules of the table, field names as the table stores them.
    std::vector<RelationDef> relations;
};

// Reads the file for the fields `field_names` (the table's names as stored, in its code page
// `codepage`, an iconv name). The layout is known for the .VAL files of Paradox 4 to 7
// (version ids 9 to 12); others give no checks. Raises SourceError naming the file when it is
// damaged.
ValidityFile ReadValidityFile(const std::filesystem::path& val_file,
                              const std::vector<std::string>& field_names,
                              const std::string& codepage);

}  // namespace dorvask::source::paradox
